// The machine's sound rendered to WAV and measured from the audio itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "host/audio/mixed_sound_output.h"
#include "pc/machine.h"
#include "pc/services/cpu.h"
#include "pc/services/ports.h"
#include "peripherals/sound/opl_chip.h"
#include "peripherals/sound/opl_renderer.h"
#include "peripherals/sound/sample_clock.h"
#include "shell/shell_reset.h"
#include "sound/fm.h"
#include "sound/note_output.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"
#include "support/audio_analysis.h"

extern "C" {
#include <adplug/nukedopl.h>
}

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

struct OplWrite {
  pc::Cycles t = 0;
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
};

// Passes the machine's sound on and keeps the OPL2 writes with their times.
class OplWriteLog final : public pc::SoundEventSink {
 public:
  explicit OplWriteLog(pc::SoundEventSink& next) : next_(next) {}
  void speaker_changed(pc::Cycles t, const pc::SpeakerState& s) override {
    next_.speaker_changed(t, s);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    writes.push_back({t, reg, value});
    next_.opl_write(t, reg, value);
  }
  std::vector<OplWrite> writes;

 private:
  pc::SoundEventSink& next_;
};

// Plays the elements as the playback engine does and writes the audio to
// path; the OPL2 writes go to fm_writes.
std::vector<Played> RenderSong(std::int16_t device, const std::vector<Element>& song,
                               const std::filesystem::path& path,
                               std::vector<OplWrite>* fm_writes = nullptr) {
  std::vector<Played> played;
  host::WriteFailures failures;
  std::unique_ptr<host::MixedSoundOutput> out = host::OpenAudioFile(path, failures);
  OplWriteLog log(*out);
  pc::MachineHost host;
  host.sound = &log;
  pc::Machine machine(pc::MachineConfig{}, host);
  ResetProgram();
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
  if (fm_writes != nullptr) *fm_writes = log.writes;
  return played;
}

constexpr float kRiseLevel = 20.0f / 32768.0f;

// The chip run directly at its own rate, each write applied before the chip
// sample its time falls in.
std::vector<float> ChipReference(const std::vector<OplWrite>& writes, std::size_t samples) {
  peripherals::OplChip chip;
  std::vector<float> out(samples);
  std::size_t done = 0;
  for (const OplWrite& w : writes) {
    const auto at =
        static_cast<std::size_t>(peripherals::SampleAt(w.t, peripherals::OplChip::kRateHz));
    if (at > done) {
      chip.generate(out.data() + done, at - done);
      done = at;
    }
    chip.write(w.reg, w.value);
  }
  chip.generate(out.data() + done, samples - done);
  return out;
}

// Where |x| first reaches level at or after from, between samples.
double RiseAt(const std::vector<float>& x, std::size_t from, float level) {
  for (std::size_t i = std::max<std::size_t>(from, 1); i < x.size(); ++i) {
    const float a = std::abs(x[i - 1]);
    const float b = std::abs(x[i]);
    if (a < level && b >= level) return static_cast<double>(i - 1) + (level - a) / (b - a);
  }
  return -1.0;
}

double SampleOf(pc::Cycles t) {
  return static_cast<double>(t) * peripherals::kOutputRateHz / static_cast<double>(pc::kPitInputHz);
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
    // of 0.5, half done at the gate's write, which follows the start of the
    // note by the note-on's first port accesses (under a sample). The first
    // sample past half the swing comes within a sample after that.
    auto i = static_cast<std::size_t>(expected_onset) - 20;
    while (i < audio.size() && audio[i] < 0.25f) ++i;
    EXPECT_GE(static_cast<double>(i), expected_onset) << "pitch " << p.element.pitch;
    EXPECT_LT(static_cast<double>(i), expected_onset + 2.0) << "pitch " << p.element.pitch;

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
  std::vector<OplWrite> writes;
  const std::vector<Played> played = RenderSong(2, kSampleSong, path, &writes);
  int rate = 0;
  const std::vector<float> audio = audio_test::ReadMono(path, &rate);
  std::filesystem::remove(path);
  ASSERT_EQ(rate, 48000);
  const std::vector<float> chip = ChipReference(writes, audio.size() * 49716 / 48000);
  for (const Played& p : played) {
    if (p.element.pitch == 0) continue;
    const unsigned key_block = FmKeyBlockTable[p.element.pitch];
    const unsigned fnum = FmFnumLowTable[p.element.pitch] | ((key_block & 3u) << 8);
    const unsigned block = (key_block >> 2) & 7u;
    const double expected_hz = fnum * 49716.0 / std::pow(2.0, 20 - block);
    const double onset = SampleOf(p.start);

    // The note rises as the chip run on its own has it: the renderer adds
    // no time of its own to the chip's response (the 16-bit file rounds the
    // smallest levels, so the rise is taken a little above them).
    const double heard = RiseAt(audio, static_cast<std::size_t>(onset) - 5, kRiseLevel) / 48000.0;
    const double chip_rise =
        RiseAt(chip, static_cast<std::size_t>(onset * 49716.0 / 48000.0) - 5, kRiseLevel) / 49716.0;
    EXPECT_NEAR(heard * 49716.0, chip_rise * 49716.0, 0.3) << "pitch " << p.element.pitch;

    const auto begin = static_cast<std::size_t>(onset + 0.02 * rate);
    const auto end = static_cast<std::size_t>(SampleOf(p.end) - 0.005 * rate);
    const double hz = audio_test::MeasureHz(audio, begin, end, expected_hz, rate);
    EXPECT_NEAR(audio_test::Cents(hz, expected_hz), 0.0, 3.0) << "pitch " << p.element.pitch;
  }
}

TEST(AudioRender, FmChipSoundsAsLibadplugsCoreOnTheProgramsWrites) {
  const auto path = TempWav("fm_core");
  std::vector<OplWrite> writes;
  RenderSong(2, kSampleSong, path, &writes);
  std::filesystem::remove(path);
  ASSERT_FALSE(writes.empty());
  // The program's own writes: its FM start-up, notes and long rests, through
  // the tree's core and through libadplug's run whole.
  const auto samples = static_cast<std::size_t>(
      peripherals::SampleAt(writes.back().t + pc::kPitInputHz, peripherals::OplChip::kRateHz));
  const std::vector<float> ours = ChipReference(writes, samples);
  opl3_chip reference;
  OPL3_Reset(&reference, peripherals::OplChip::kRateHz);
  std::size_t differing = 0;
  std::size_t w = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    for (; w < writes.size() && static_cast<std::size_t>(peripherals::SampleAt(
                                    writes[w].t, peripherals::OplChip::kRateHz)) <= i;
         ++w) {
      OPL3_WriteReg(&reference, writes[w].reg, writes[w].value);
    }
    Bit16s frame[2] = {0, 0};
    OPL3_Generate(&reference, frame);
    differing += ours[i] != static_cast<float>(frame[0]) / 32768.0f ? 1 : 0;
  }
  EXPECT_EQ(differing, 0u);
}

TEST(AudioRender, HighSpeakerToneIsBandLimited) {
  // A 5 kHz square wave: its 7th harmonic at 34.9 kHz would fold to 13.1 kHz.
  const auto path = TempWav("alias");
  {
    host::WriteFailures failures;
    std::unique_ptr<host::MixedSoundOutput> out = host::OpenAudioFile(path, failures);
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
