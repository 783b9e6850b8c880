#pragma once
// The PC speaker, band-limited: every level change of channel 2's output, as
// the gate lets it through, becomes a windowed-sinc step placed at its
// sub-sample time, so high notes do not alias and gate changes do not click.

#include <cstdint>
#include <deque>
#include <vector>

#include "pc/clock.h"
#include "pc/sound_events.h"

namespace peripherals {

class SpeakerSynth {
 public:
  // Samples a step reaches ahead of its time: events this far past the
  // rendered end must be known.
  static constexpr int kLookaheadSamples = 16;

  explicit SpeakerSynth(std::uint32_t rate_hz);

  void change(pc::Cycles t, const pc::SpeakerState& state);
  // Renders samples [position(), end) into out, replacing what is there.
  void render(std::int64_t end, float* out);
  std::int64_t position() const { return position_; }
  // Speaker events that arrived for a time already rendered.
  std::uint64_t late_events() const { return late_events_; }

 private:
  struct Change {
    pc::Cycles t = 0;
    pc::SpeakerState state;
  };

  void apply(const Change& c);
  void run_wave_until(pc::Cycles t);
  void set_level(pc::Cycles t, float level);
  void add_step(pc::Cycles t, float delta);
  float current_output_level() const;
  std::uint32_t half_period(bool high) const;

  std::uint32_t rate_hz_;
  std::deque<Change> pending_;
  // Band-limited deltas from position_ on; the output is their running sum.
  std::vector<float> deltas_;
  double sum_ = 0.0;
  std::int64_t position_ = 0;
  pc::Cycles wave_time_ = 0;  // the wave's edges are placed up to here

  pc::SpeakerState state_;
  bool output_high_ = true;
  pc::Cycles next_edge_ = 0;
  float level_ = 0.0f;
  std::uint64_t late_events_ = 0;
};

}  // namespace peripherals
