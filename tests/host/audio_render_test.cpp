// The machine's sound rendered to WAV and measured from the audio itself.

#include <adplug/nemuopl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "host/audio_analysis.h"
#include "host/audio_output.h"
#include "host/sample_clock.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "sound/fm.h"
#include "sound/note_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

namespace {

struct Element {
  std::uint16_t pitch = 0;  // 0: a rest
  std::uint16_t ticks = 0;
};

struct Played {
  Element element;
  pc::Cycles start = 0;
  pc::Cycles end = 0;
};

std::filesystem::path TempWav(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string("kivoplay_") + name + "_" + std::to_string(::getpid()) + ".wav");
}

void WaitCountdown() {
  while (static_cast<std::int16_t>(TimerGetCountdown()) > 0) pc::Halt();
}

// Plays the elements as the playback engine does and writes the audio to path.
std::vector<Played> RenderSong(std::int16_t device, const std::vector<Element>& song,
                               const std::filesystem::path& path) {
  std::vector<Played> played;
  host::WriteFailures failures;
  std::unique_ptr<host::AudioOutput> out = host::OpenAudioFile(path, failures);
  pc::MachineHost host;
  host.sound = out.get();
  pc::Machine machine(pc::MachineConfig{}, host);
  TimerDriver = TimerDriverState{};
  FillPitchTables();
  TimerInstall();
  OutputDevice = device;
  if (device == 2) FmInit();
  std::uint16_t last_pitch = 0;
  for (const Element& e : song) {
    WaitCountdown();
    Played p{e, machine.clock().now(), 0};
    if (e.pitch != 0) {
      SoundNoteOn(static_cast<std::uint16_t>(e.ticks - 1), e.pitch);
      last_pitch = e.pitch;
    } else {
      SoundRest(e.ticks);
    }
    WaitCountdown();
    p.end = machine.clock().now();
    SoundNoteOff(1, e.pitch != 0 ? e.pitch : last_pitch);
    played.push_back(p);
  }
  WaitCountdown();
  out->finish(machine.clock().now() + pc::kPitInputHz / 10);
  OutputDevice = 0;
  TimerDriver = TimerDriverState{};
  return played;
}

constexpr float kRiseLevel = 20.0f / 32768.0f;

// Chip samples from a key-on until the output first reaches kRiseLevel, on a
// chip loaded with the program's instrument.
int ChipRiseSamples(unsigned fnum_low, unsigned key_block) {
  CNemuopl chip(49716);
  chip.init();
  const int instrument[][2] = {{0x20, 0x01}, {0x40, 0x10}, {0x60, 0xB2}, {0x80, 0x77},
                               {0x23, 0x01}, {0x43, 0x00}, {0x63, 0xB1}, {0x83, 0x77}};
  for (const auto& r : instrument) chip.write(r[0], r[1]);
  std::vector<short> buffer(2 * 4000);
  chip.update(buffer.data(), 100);
  chip.write(0xA0, static_cast<int>(fnum_low));
  chip.write(0xB0, static_cast<int>(key_block));
  chip.update(buffer.data(), 4000);
  for (int i = 0; i < 4000; ++i) {
    if (std::abs(buffer[static_cast<std::size_t>(2 * i)]) >= kRiseLevel * 32768.0f) return i;
  }
  return -1;
}

double SampleOf(pc::Cycles t) {
  return static_cast<double>(t) * host::kOutputRateHz / static_cast<double>(pc::kPitInputHz);
}

// Notes across the range with rests between them, so each starts from silence.
// The rests are long enough for the FM release to die away completely.
const std::vector<Element> kSampleSong = {
    {0, 40},  {1, 60},  {0, 300}, {12, 60}, {0, 300}, {30, 60}, {0, 300},
    {38, 60}, {0, 300}, {50, 60}, {0, 300}, {58, 60}, {0, 300},
};

TEST(AudioRender, SpeakerNotesStartOnTheirSampleAtTheirDivisorsPitch) {
  const auto path = TempWav("speaker");
  const std::vector<Played> played = RenderSong(1, kSampleSong, path);
  int rate = 0;
  const std::vector<float> audio = audio_test::ReadMono(path, &rate);
  std::filesystem::remove(path);
  ASSERT_EQ(rate, 48000);
  for (const Played& p : played) {
    if (p.element.pitch == 0) continue;
    const double expected_onset = SampleOf(p.start);
    // The gate opens with channel 2's output high: a rise to the full swing
    // of 0.5, crossing half of it on the sample of the event.
    auto i = static_cast<std::size_t>(expected_onset) - 20;
    while (i < audio.size() && audio[i] < 0.25f) ++i;
    EXPECT_NEAR(static_cast<double>(i), expected_onset, 1.0) << "pitch " << p.element.pitch;

    const double divisor = PitDivisorTable[p.element.pitch];
    const double expected_hz = 1193180.0 / divisor;
    const auto begin = static_cast<std::size_t>(expected_onset + 0.02 * rate);
    const auto end = static_cast<std::size_t>(SampleOf(p.end) - 0.005 * rate);
    const double hz = audio_test::MeasureHz(audio, begin, end, expected_hz, rate);
    EXPECT_NEAR(audio_test::Cents(hz, expected_hz), 0.0, 3.0) << "pitch " << p.element.pitch;
  }
  // Silence in the rests.
  const Played& rest = played[2];
  const auto begin = static_cast<std::size_t>(SampleOf(rest.start) + 0.08 * rate);
  const auto end = static_cast<std::size_t>(SampleOf(rest.end));
  float peak = 0.0f;
  for (std::size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(audio[i]));
  EXPECT_LT(peak, 0.01f);
}

TEST(AudioRender, FmNotesSoundAtTheirFnumberAndBlockPitch) {
  const auto path = TempWav("fm");
  const std::vector<Played> played = RenderSong(2, kSampleSong, path);
  int rate = 0;
  const std::vector<float> audio = audio_test::ReadMono(path, &rate);
  std::filesystem::remove(path);
  ASSERT_EQ(rate, 48000);
  for (const Played& p : played) {
    if (p.element.pitch == 0) continue;
    const unsigned key_block = FmKeyBlockTable[p.element.pitch];
    const unsigned fnum = FmFnumLowTable[p.element.pitch] | ((key_block & 3u) << 8);
    const unsigned block = (key_block >> 2) & 7u;
    const double expected_hz = fnum * 49716.0 / std::pow(2.0, 20 - block);
    const double onset = SampleOf(p.start);

    // The chip's own rise after a key-on, from a chip run directly.
    const double rise =
        ChipRiseSamples(FmFnumLowTable[p.element.pitch], key_block) * host::kOutputRateHz / 49716.0;
    auto i = static_cast<std::size_t>(onset) - 5;
    while (i < audio.size() && std::abs(audio[i]) < kRiseLevel) ++i;
    // The chip's envelope runs on a clock of its own, so against a fresh
    // chip its rise may come a few samples either way.
    EXPECT_NEAR(static_cast<double>(i), onset + rise, 4.0) << "pitch " << p.element.pitch;

    const auto begin = static_cast<std::size_t>(onset + 0.02 * rate);
    const auto end = static_cast<std::size_t>(SampleOf(p.end) - 0.005 * rate);
    const double hz = audio_test::MeasureHz(audio, begin, end, expected_hz, rate);
    EXPECT_NEAR(audio_test::Cents(hz, expected_hz), 0.0, 3.0) << "pitch " << p.element.pitch;
  }
}

TEST(AudioRender, HighSpeakerToneIsBandLimited) {
  // A 5 kHz square wave: its 7th harmonic at 34.9 kHz would fold to 13.1 kHz.
  const auto path = TempWav("alias");
  {
    host::WriteFailures failures;
    std::unique_ptr<host::AudioOutput> out = host::OpenAudioFile(path, failures);
    pc::MachineHost host;
    host.sound = out.get();
    pc::Machine machine(pc::MachineConfig{}, host);
    constexpr std::uint16_t kDivisor = 239;
    pc::OutPort(0x43, 0xB6);
    pc::OutPort(0x42, kDivisor & 0xFF);
    pc::OutPort(0x42, kDivisor >> 8);
    pc::OutPort(0x61, 0x33);
    machine.clock().advance_by(pc::kPitInputHz / 2);
    pc::OutPort(0x61, 0x30);
    out->finish(machine.clock().now());
  }
  int rate = 0;
  const std::vector<float> audio = audio_test::ReadMono(path, &rate);
  std::filesystem::remove(path);
  const double f0 = 1193182.0 / 239;
  const std::size_t begin = 2400;
  const std::size_t end = 2400 + 16384;
  const double fundamental = audio_test::LevelDb(audio, begin, end, f0, rate);
  EXPECT_GT(fundamental, -12.0);
  for (const int harmonic : {5, 7, 9, 11, 13}) {
    const double folded = std::abs(harmonic * f0 - 48000.0 * std::round(harmonic * f0 / 48000.0));
    if (folded < 500.0) continue;
    EXPECT_LT(audio_test::LevelDb(audio, begin, end, folded, rate) - fundamental, -60.0)
        << "alias of harmonic " << harmonic << " at " << folded << " Hz";
  }
}

}  // namespace
