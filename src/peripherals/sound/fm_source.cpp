/*
 * Adds FM samples to the mix by way of samples_, because the renderer writes over its output
 * buffer instead of adding to it.
 */
#include "peripherals/sound/fm_source.h"

namespace peripherals {

void FmSource::add_to_mix(std::int64_t end, float* mix) {
  if (end <= renderer_.position()) return;
  const auto n = static_cast<std::size_t>(end - renderer_.position());
  if (samples_.size() < n) samples_.resize(n);
  renderer_.render(end, samples_.data());
  for (std::size_t i = 0; i < n; ++i) mix[i] += samples_[i];
}

}  // namespace peripherals
