/*
 * Renders the synth's wave into a scratch buffer, filters out its constant part and adds the rest
 * to the mix.
 */
#include "peripherals/sound/speaker_source.h"

#include <numbers>

namespace peripherals {
namespace {

constexpr double kDcCornerHz = 10.0;

}  // namespace

SpeakerSource::SpeakerSource(std::uint32_t rate_hz)
    : synth_(rate_hz), dc_pole_(1.0 - 2.0 * std::numbers::pi * kDcCornerHz / rate_hz) {}

void SpeakerSource::add_to_mix(std::int64_t end, float* mix) {
  if (end <= synth_.position()) return;
  const auto n = static_cast<std::size_t>(end - synth_.position());
  if (wave_.size() < n) wave_.resize(n);
  synth_.render(end, wave_.data());
  for (std::size_t i = 0; i < n; ++i) {
    const double x = wave_[i];
    // A steady x fades to 0; the state outlives the call, so block boundaries leave no jump.
    dc_out_ = x - dc_in_ + dc_pole_ * dc_out_;
    dc_in_ = x;
    mix[i] += static_cast<float>(dc_out_);
  }
}

}  // namespace peripherals
