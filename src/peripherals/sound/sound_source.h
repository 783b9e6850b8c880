#pragma once
// One sound in the mix, as the mixer knows it: samples it adds, how far
// ahead of them its events must be known, and the events that came too late.

#include <cstdint>

namespace peripherals {

class SoundSource {
 public:
  virtual ~SoundSource() = default;

  // Adds its samples from where the last call ended (sample 0 at first) up
  // to, not including, end into mix, which holds that many.
  virtual void add_to_mix(std::int64_t end, float* mix) = 0;
  // Events up to this many samples past a rendered end must have been given.
  virtual int lookahead_samples() const = 0;
  // Events that arrived for a time already rendered.
  virtual std::uint64_t late_events() const = 0;
};

}  // namespace peripherals
