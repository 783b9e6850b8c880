#include "peripherals/sound/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace peripherals {
namespace {

constexpr double kDcCornerHz = 10.0;

}  // namespace

AudioMixer::AudioMixer(std::uint32_t rate_hz)
    : rate_hz_(rate_hz),
      speaker_(rate_hz),
      opl_(rate_hz),
      dc_pole_(1.0 - 2.0 * std::numbers::pi * kDcCornerHz / rate_hz) {}

int AudioMixer::lookahead_samples() const {
  return std::max(SpeakerSynth::kLookaheadSamples, opl_.lookahead_samples());
}

void AudioMixer::set_midi_synth(std::unique_ptr<MidiSynth> synth) {
  synth_ = std::move(synth);
  if (synth_) synth_->skip_to(position_);
}

void AudioMixer::render(std::int64_t end, float* out) {
  if (end <= position_) return;
  const auto n = static_cast<std::size_t>(end - position_);
  if (fm_.size() < n) fm_.resize(n);
  speaker_.render(end, out);
  opl_.render(end, fm_.data());
  for (std::size_t i = 0; i < n; ++i) {
    const double x = out[i];
    dc_out_ = x - dc_in_ + dc_pole_ * dc_out_;
    dc_in_ = x;
    out[i] = static_cast<float>(dc_out_) + fm_[i];
  }
  if (synth_) synth_->render(end, out);
  position_ = end;
}

std::int16_t ToPcm16(float v) {
  const float clipped = std::clamp(v, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
}

}  // namespace peripherals
