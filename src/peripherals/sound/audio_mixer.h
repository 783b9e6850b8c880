#pragma once
// The one mixer: the sound sources attached to it, rendered into one mono
// stream at the output rate.

#include <cstdint>
#include <vector>

#include "peripherals/sound/sound_source.h"

namespace peripherals {

class AudioMixer {
 public:
  // The source stays its owner's and must outlive the mixer. Its next
  // samples must be those from position() on. Sources are summed in the
  // order they were attached: the float sums, and so the output, depend on it.
  void attach(SoundSource& source) { sources_.push_back(&source); }

  // Renders samples [position(), end); every event before the time of
  // sample end + lookahead_samples() must have been given.
  void render(std::int64_t end, float* out);
  std::int64_t position() const { return position_; }
  int lookahead_samples() const;
  std::uint64_t late_events() const;

 private:
  std::vector<SoundSource*> sources_;
  std::int64_t position_ = 0;
};

// Float to 16-bit with clipping.
std::int16_t ToPcm16(float v);

}  // namespace peripherals
