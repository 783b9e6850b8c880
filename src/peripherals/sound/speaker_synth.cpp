#include "peripherals/sound/speaker_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "peripherals/sound/sample_clock.h"

namespace peripherals {
namespace {

constexpr int kTaps = 2 * SpeakerSynth::kLookaheadSamples;
constexpr int kPhases = 64;
// Pass band up to 0.4 of the sample rate (19.2 kHz at 48 kHz).
constexpr double kCutoff = 0.8;
// Full speaker swing.
constexpr float kSwing = 0.5f;
// Above this, channel 2 toggles faster than the speaker can follow: it
// sounds as its mean level.
constexpr std::uint32_t kAudibleDivisorMin = 60;

using Kernel = std::array<std::array<float, kTaps>, kPhases + 1>;

// Impulse responses for a step at sub-sample offset p / kPhases, tap k lying
// at sample offset k - (kLookaheadSamples - 1). Each sums to 1.
Kernel MakeKernel() {
  Kernel kernel{};
  constexpr double half = SpeakerSynth::kLookaheadSamples;
  for (int p = 0; p <= kPhases; ++p) {
    const double frac = static_cast<double>(p) / kPhases;
    double sum = 0.0;
    std::array<double, kTaps> h{};
    for (int k = 0; k < kTaps; ++k) {
      const double x = (k - (half - 1)) - frac;
      const double arg = std::numbers::pi * kCutoff * x;
      const double sinc = x == 0.0 ? 1.0 : std::sin(arg) / arg;
      const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * x / half) +
                       0.08 * std::cos(2.0 * std::numbers::pi * x / half);
      h[k] = std::abs(x) >= half ? 0.0 : sinc * w;
      sum += h[k];
    }
    for (int k = 0; k < kTaps; ++k) kernel[p][k] = static_cast<float>(h[k] / sum);
  }
  return kernel;
}

const Kernel& StepKernel() {
  static const Kernel kernel = MakeKernel();
  return kernel;
}

}  // namespace

SpeakerSynth::SpeakerSynth(std::uint32_t rate_hz) : rate_hz_(rate_hz) {}

void SpeakerSynth::change(pc::Cycles t, const pc::SpeakerState& state) {
  if (!pending_.empty() && t < pending_.back().t) t = pending_.back().t;
  if (t < wave_time_) {
    ++late_events_;
    t = wave_time_;
  }
  pending_.push_back(Change{t, state});
}

std::uint32_t SpeakerSynth::half_period(bool high) const {
  // Mode 3: an odd count stays high one cycle longer than low.
  const std::uint32_t n = state_.divisor;
  return high ? (n + 1) / 2 : n / 2;
}

float SpeakerSynth::current_output_level() const {
  if (!state_.enabled) return 0.0f;
  if (state_.counting && state_.divisor < kAudibleDivisorMin) return 0.5f * kSwing;
  return output_high_ ? kSwing : 0.0f;
}

void SpeakerSynth::apply(const Change& c) {
  run_wave_until(c.t);
  const bool was_counting = state_.counting;
  state_ = c.state;
  if (!state_.counting) {
    output_high_ = true;
  } else if (state_.restart || !was_counting) {
    output_high_ = true;
    next_edge_ = c.t + half_period(true);
  }
  set_level(c.t, current_output_level());
}

void SpeakerSynth::run_wave_until(pc::Cycles t) {
  if (state_.counting && state_.divisor >= kAudibleDivisorMin) {
    while (next_edge_ < t) {
      output_high_ = !output_high_;
      set_level(next_edge_, current_output_level());
      next_edge_ += half_period(output_high_);
    }
  }
  wave_time_ = std::max(wave_time_, t);
}

void SpeakerSynth::set_level(pc::Cycles t, float level) {
  if (level == level_) return;
  add_step(t, level - level_);
  level_ = level;
}

void SpeakerSynth::add_step(pc::Cycles t, float delta) {
  // The output sums the taps up to each sample, so a step whose centre tap
  // lies on sample n is half done at n - 1/2: the kernel goes half a sample
  // later, and the step is half done at t itself.
  double offset = SampleFraction(t, rate_hz_) + 0.5;
  std::int64_t anchor = SampleAt(t, rate_hz_);
  if (offset >= 1.0) {
    offset -= 1.0;
    ++anchor;
  }
  const double frac = offset * kPhases;
  const int phase = std::min(static_cast<int>(frac), kPhases - 1);
  const float mix = static_cast<float>(frac - phase);
  const auto& a = StepKernel()[static_cast<std::size_t>(phase)];
  const auto& b = StepKernel()[static_cast<std::size_t>(phase + 1)];
  const std::int64_t first = anchor - (kLookaheadSamples - 1);
  const std::int64_t needed = first + kTaps - position_;
  if (needed > static_cast<std::int64_t>(deltas_.size()))
    deltas_.resize(static_cast<std::size_t>(needed), 0.0f);
  for (int k = 0; k < kTaps; ++k) {
    const float v = delta * (a[k] + mix * (b[k] - a[k]));
    const std::int64_t i = first + k - position_;
    // A step that reaches back before the rendered end lands in the sum.
    if (i < 0) {
      sum_ += v;
    } else {
      deltas_[static_cast<std::size_t>(i)] += v;
    }
  }
}

void SpeakerSynth::render(std::int64_t end, float* out) {
  if (end <= position_) return;
  const pc::Cycles horizon = CyclesAtSample(end + kLookaheadSamples, rate_hz_);
  while (!pending_.empty() && pending_.front().t < horizon) {
    apply(pending_.front());
    pending_.pop_front();
  }
  run_wave_until(horizon);
  const auto count = static_cast<std::size_t>(end - position_);
  if (deltas_.size() < count) deltas_.resize(count, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    sum_ += deltas_[i];
    out[i] = static_cast<float>(sum_);
  }
  deltas_.erase(deltas_.begin(), deltas_.begin() + static_cast<std::ptrdiff_t>(count));
  position_ = end;
}

}  // namespace peripherals
