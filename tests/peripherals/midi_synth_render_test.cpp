// MIDI bytes played on the embedded synthesizer into a WAV file, measured
// from the audio: each note starts within one synthesizer block of its own
// sample, never before and never drifting, at its key's pitch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "host/audio/mixed_sound_output.h"
#include "peripherals/sound/machine_sound.h"
#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/sample_clock.h"
#include "support/audio_analysis.h"

namespace {

constexpr pc::Cycles kTick = 4096;
constexpr float kOnsetLevel = 0.003f;
constexpr std::uint8_t kVelocity = 0x40;

struct Note {
  std::uint8_t key = 0;
  pc::Cycles on = 0;
  pc::Cycles off = 0;
};

std::filesystem::path TempWav(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string("kivoplay_") + name + "_" + std::to_string(::getpid()) + ".wav");
}

double KeyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

std::size_t FirstAbove(const std::vector<float>& x, std::size_t from, float level) {
  while (from < x.size() && std::abs(x[from]) < level) ++from;
  return from;
}

// Samples from a key's start on a block boundary to its first reaching the
// onset level: the attack of the soundfont's own sample.
std::int64_t AttackSamples(std::uint8_t key) {
  peripherals::MidiSynth synth(peripherals::kOutputRateHz, peripherals::kDefaultSoundfont);
  for (const std::uint8_t b : {std::uint8_t{0x90}, key, kVelocity}) synth.midi_byte(0, b);
  std::vector<float> out(peripherals::kOutputRateHz / 4, 0.0f);
  synth.render(static_cast<std::int64_t>(out.size()), out.data());
  return static_cast<std::int64_t>(FirstAbove(out, 0, kOnsetLevel));
}

// Onsets relative to their own sample, which must lie in [0, one block).
void ExpectOnsetWithinABlock(std::int64_t measured, pc::Cycles t, std::uint8_t key) {
  const std::int64_t own =
      peripherals::NearestSample(t, peripherals::kOutputRateHz) + AttackSamples(key);
  EXPECT_GE(measured, own) << "key " << int(key) << " at " << t;
  EXPECT_LT(measured, own + peripherals::MidiSynth::kBlockSamples)
      << "key " << int(key) << " at " << t;
}

TEST(MidiSynthRender, NotesStartWithinABlockOfTheirSampleAtTheirKeysPitch) {
  // Notes across the program's keys (31 to 89), 59 ticks each with rests
  // between, starting on ticks that fall at every phase of a block.
  std::vector<Note> song;
  pc::Cycles t = 37 * kTick + 1234;
  for (const std::uint8_t key : {32, 43, 55, 61, 69, 81, 89}) {
    song.push_back(Note{key, t, t + 59 * kTick});
    t += 360 * kTick;
  }
  const auto path = TempWav("midi_synth");
  {
    host::WriteFailures failures;
    std::unique_ptr<host::MixedSoundOutput> out = host::OpenAudioFile(path, failures);
    out->set_midi_synth(std::make_unique<peripherals::MidiSynth>(peripherals::kOutputRateHz,
                                                                 peripherals::kDefaultSoundfont));
    for (const Note& n : song) {
      for (const std::uint8_t b : {std::uint8_t{0x90}, n.key, kVelocity}) out->midi_byte(n.on, b);
      for (const std::uint8_t b : {std::uint8_t{0x80}, n.key, std::uint8_t{0}}) {
        out->midi_byte(n.off, b);
      }
    }
    out->finish(t);
  }
  int rate = 0;
  const std::vector<float> audio = audio_test::ReadMono(path, &rate);
  std::filesystem::remove(path);
  ASSERT_EQ(rate, static_cast<int>(peripherals::kOutputRateHz));

  for (const Note& n : song) {
    const auto own =
        static_cast<std::size_t>(peripherals::NearestSample(n.on, peripherals::kOutputRateHz));
    const std::size_t onset = FirstAbove(audio, own - 200, kOnsetLevel);
    ExpectOnsetWithinABlock(static_cast<std::int64_t>(onset), n.on, n.key);

    const auto begin = onset + static_cast<std::size_t>(0.03 * rate);
    const auto end =
        static_cast<std::size_t>(peripherals::SampleAt(n.off, peripherals::kOutputRateHz));
    const double hz = audio_test::MeasureHz(audio, begin, end, KeyHz(n.key), rate);
    EXPECT_NEAR(audio_test::Cents(hz, KeyHz(n.key)), 0.0, 5.0) << "key " << int(n.key);
  }
}

TEST(MidiSynthRender, ANoteAnHourIntoTheRunStillLandsWithinABlock) {
  peripherals::MidiSynth synth(peripherals::kOutputRateHz, peripherals::kDefaultSoundfont);
  const pc::Cycles on = 3600 * pc::kPitInputHz + 777 * kTick + 2049;
  for (const std::uint8_t b : {std::uint8_t{0x90}, std::uint8_t{69}, kVelocity}) {
    synth.midi_byte(on, b);
  }
  const std::int64_t own = peripherals::NearestSample(on, peripherals::kOutputRateHz);
  // Up to well before the note, then a window around it.
  std::vector<float> out(static_cast<std::size_t>(peripherals::kOutputRateHz / 4), 0.0f);
  while (synth.position() < own - 1000) {
    synth.render(std::min<std::int64_t>(own - 1000, synth.position() + out.size()), out.data());
  }
  std::fill(out.begin(), out.end(), 0.0f);
  synth.render(own - 1000 + static_cast<std::int64_t>(out.size()), out.data());
  const auto onset = static_cast<std::int64_t>(FirstAbove(out, 0, kOnsetLevel)) + own - 1000;
  ExpectOnsetWithinABlock(onset, on, 69);
  EXPECT_LT(synth.worst_delay_samples(), peripherals::MidiSynth::kBlockSamples);
}

// A synthesizer made when MIDI is about to play, after the mix has run for a
// while, plays the same samples as one made with the machine: the odd
// start keeps notes off any block grid counted from sample 0.
TEST(MidiSynthRender, ASynthesizerMadeLateRendersAsOneMadeAtTheStart) {
  const pc::Cycles ready = 1000 * kTick + 37;
  const pc::Cycles first = 1003 * kTick + 11;
  const std::int64_t end = peripherals::SampleAt(first + 600 * kTick, peripherals::kOutputRateHz);
  const auto play = [&](bool late) {
    peripherals::MachineSound sound(peripherals::kOutputRateHz,
                                    peripherals::FmResampling::kOffline);
    const auto make = [&] {
      sound.set_midi_synth(std::make_unique<peripherals::MidiSynth>(
          peripherals::kOutputRateHz, peripherals::kDefaultSoundfont));
    };
    std::vector<float> out(static_cast<std::size_t>(end));
    if (!late) make();
    sound.mixer().render(peripherals::SampleAt(ready, peripherals::kOutputRateHz), out.data());
    if (late) make();
    pc::Cycles t = first;
    for (const std::uint8_t key : {60, 64, 67}) {
      for (const std::uint8_t b : {std::uint8_t{0x90}, key, kVelocity}) sound.midi_byte(t, b);
      t += 97 * kTick + 5;
      for (const std::uint8_t b : {std::uint8_t{0x80}, key, std::uint8_t{0}}) sound.midi_byte(t, b);
    }
    const std::int64_t from = sound.mixer().position();
    sound.mixer().render(end, out.data() + from);
    return out;
  };
  const std::vector<float> early = play(false);
  const std::vector<float> late = play(true);
  EXPECT_GT(*std::max_element(early.begin(), early.end()), 0.01f);
  EXPECT_TRUE(early == late);
}

}  // namespace
