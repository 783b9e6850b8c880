#pragma once
// The embedded synthesizer: FluidSynth playing a General MIDI soundfont, each
// MIDI message applied at the sample of the byte that completes it.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "peripherals/midi/midi_parser.h"

namespace peripherals {

inline const std::filesystem::path kDefaultSoundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MidiSynth {
 public:
  // FluidSynth renders blocks of this many samples and a message takes
  // effect at the next block boundary: an onset comes up to a block late,
  // never more, and never drifts.
  static constexpr int kBlockSamples = 64;

  // Loads the soundfont; throws std::runtime_error with one line naming it
  // when it is missing or not a soundfont.
  MidiSynth(std::uint32_t rate_hz, const std::filesystem::path& soundfont);
  ~MidiSynth();
  MidiSynth(const MidiSynth&) = delete;
  MidiSynth& operator=(const MidiSynth&) = delete;

  void midi_byte(pc::Cycles t, std::uint8_t byte);
  // Adds samples [position(), end) into out.
  void render(std::int64_t end, float* out);
  std::int64_t position() const { return position_; }
  // Before the first message: the output begins at sample.
  void skip_to(std::int64_t sample) {
    if (idle_ && pending_.empty()) position_ = std::max(position_, sample);
  }
  // Messages that came for a sample already rendered (real time only).
  std::uint64_t late_events() const { return late_events_; }
  // The largest distance seen between a message's own sample and the one on
  // which it took effect.
  std::int64_t worst_delay_samples() const { return worst_delay_samples_; }

 private:
  struct Pending {
    std::int64_t sample = 0;
    MidiMessage message;
  };

  void apply(const Pending& p);
  void run(std::int64_t n, float* out);

  struct Engine;

  std::uint32_t rate_hz_ = 0;
  std::unique_ptr<Engine> engine_;
  MidiParser parser_;
  std::deque<Pending> pending_;
  std::int64_t position_ = 0;
  // Samples FluidSynth has produced: its block boundaries are multiples of
  // kBlockSamples on this count.
  std::int64_t synth_samples_ = 0;
  // Nothing has been played yet: the synthesizer need not run.
  bool idle_ = true;
  std::uint64_t late_events_ = 0;
  std::int64_t worst_delay_samples_ = 0;
  std::vector<float> left_;
  std::vector<float> right_;
};

// One line saying what is wrong with the soundfont at path, or empty when
// FluidSynth can read it; for checks that need not load it.
std::string SoundfontProblem(const std::filesystem::path& path);

}  // namespace peripherals
