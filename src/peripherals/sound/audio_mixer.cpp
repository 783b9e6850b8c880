#include "peripherals/sound/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace peripherals {

int AudioMixer::lookahead_samples() const {
  int most = 0;
  for (const SoundSource* source : sources_) most = std::max(most, source->lookahead_samples());
  return most;
}

std::uint64_t AudioMixer::late_events() const {
  std::uint64_t late = 0;
  for (const SoundSource* source : sources_) late += source->late_events();
  return late;
}

void AudioMixer::render(std::int64_t end, float* out) {
  if (end <= position_) return;
  // Silence as -0.0f: -0.0f + x is x for every x, -0.0f too (0.0f would turn
  // it into 0.0f), so the first source's samples are mixed exactly as made.
  std::fill(out, out + (end - position_), -0.0f);
  for (SoundSource* source : sources_) source->add_to_mix(end, out);
  position_ = end;
}

std::int16_t ToPcm16(float v) {
  const float clipped = std::clamp(v, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
}

}  // namespace peripherals
