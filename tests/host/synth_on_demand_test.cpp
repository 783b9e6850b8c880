// The synthesizer behind the MIDI destination: loaded when an interface is
// made ready, or else at the first byte, which then counts as late; the
// notes play the same either way.
#include "host/midi/synth_on_demand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/audio/mixed_sound_output.h"
#include "host/write_failures.h"
#include "peripherals/sound/midi_synth.h"
#include "support/audio_analysis.h"
#include "support/program_run.h"

namespace {

TEST(SynthOnDemand, ANoteWithNoInterfaceMadeReadyLoadsItLateAndStillPlays) {
  if (!std::filesystem::exists(peripherals::kDefaultSoundfont)) {
    GTEST_SKIP() << "no soundfont (timgm6mb-soundfont)";
  }
  testing_support::TempDir dir;
  host::WriteFailures failures;
  std::vector<std::vector<float>> played;
  for (const bool ready_first : {true, false}) {
    const auto wav = dir.path() / (ready_first ? "ready.wav" : "late.wav");
    {
      auto out = host::OpenAudioFile(wav, failures);
      host::SynthOnDemand synth(*out, peripherals::kDefaultSoundfont);
      EXPECT_FALSE(synth.loaded());
      if (ready_first) synth.ready(0);
      EXPECT_EQ(synth.loaded(), ready_first);
      const pc::Cycles on = pc::kPitInputHz / 10;
      for (const std::uint8_t b : {0x90, 0x45, 0x40}) synth.midi_byte(on, b);
      for (const std::uint8_t b : {0x80, 0x45, 0x00}) synth.midi_byte(on * 5, b);
      EXPECT_TRUE(synth.loaded());
      EXPECT_EQ(synth.late_loads(), ready_first ? 0u : 1u);
      out->finish(on * 8);
    }
    int rate = 0;
    played.push_back(audio_test::ReadMono(wav, &rate));
  }
  float peak = 0.0f;
  for (const float v : played[0]) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.05f);
  EXPECT_TRUE(played[0] == played[1]);
}

}  // namespace
