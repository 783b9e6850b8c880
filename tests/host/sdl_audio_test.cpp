// The real-time path on SDL's dummy audio driver: events queued from the
// machine's thread are rendered on SDL's audio thread without coming late.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/audio/mixed_sound_output.h"
#include "peripherals/sound/sample_clock.h"

namespace {

// The dummy driver consumes audio without a sound device, so the test needs no hardware and still
// runs SDL's audio thread at its own pace.
TEST(SdlAudio, RendersEventsInRealTimeOnTheDummyDriver) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The driver variable is set first because SDL reads SDL_AUDIODRIVER when its audio starts up.
  std::unique_ptr<host::MixedSoundOutput> out = host::OpenSdlAudio();
  out->set_midi_synth(std::make_unique<peripherals::MidiSynth>(peripherals::kOutputRateHz,
                                                               peripherals::kDefaultSoundfont));
  const auto start = std::chrono::steady_clock::now();
  out->start(0);
  // Turns the wall-clock time since start into PIT input cycles. It multiplies before dividing, to
  // keep the fraction: 1,000,000 us gives exactly kPitInputHz. The clock is read just before
  // start(0), so cycle 0 and the first rendered moment lie close together.
  const auto now_cycles = [&] {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    return static_cast<pc::Cycles>(us) * pc::kPitInputHz / 1000000;
  };
  for (int i = 0; i < 10; ++i) {
    out->speaker_changed(now_cycles(), pc::SpeakerState{2712, true, true, true});
    out->opl_write(now_cycles(), 0xB0, 0x32);
    for (const std::uint8_t b : {0x90, 0x45, 0x40}) out->midi_byte(now_cycles(), b);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    out->speaker_changed(now_cycles(), pc::SpeakerState{2712, false, false, false});
    for (const std::uint8_t b : {0x80, 0x45, 0x00}) out->midi_byte(now_cycles(), b);
  }
  out->finish(now_cycles());
  // Read after finish, so that the last events of the loop are included.
  EXPECT_EQ(out->late_events(), 0u);
}

}  // namespace
