#pragma once
// SincInterpolator's interpolation at one fixed ratio of rates, a block of
// output samples at a time. The ratio repeats after a period of output
// samples, so each phase's offset, taps and mix are worked out once; output
// samples are then summed side by side, each one tap after the other in the
// order at() sums them, so that every sample is the very float at() gives
// (a faster filter that summed differently would change the output).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "peripherals/sound/sinc_interpolator.h"

namespace peripherals {

class FixedRatioResampler {
 public:
  // The filter must outlive the resampler.
  FixedRatioResampler(const SincInterpolator& filter, std::uint32_t in_rate_hz,
                      std::uint32_t out_rate_hz);

  // The input sample at or before output sample m.
  std::int64_t input_base(std::int64_t m) const {
    return m / period_ * in_period_ + phases_[static_cast<std::size_t>(m % period_)].offset;
  }
  // Output samples [first, first + n) into out: at() at input_base(m) and
  // the fraction of the way to the next input sample. in holds the input
  // from sample in_start on, as far as the filter reaches.
  void render(const float* in, std::int64_t in_start, std::int64_t first, std::size_t n,
              float* out) const;

 private:
  struct Phase {
    std::int64_t offset = 0;
    double frac = 0.0;
    int row = 0;
    float mix = 0.0f;
  };

  const SincInterpolator& filter_;
  int taps_ = 0;
  std::int64_t period_ = 1;
  std::int64_t in_period_ = 1;
  std::vector<Phase> phases_;
  // For each row p, tap j of rows p and p + 1 side by side: one load gives
  // both taps an output sample needs.
  std::vector<float> pairs_;
};

}  // namespace peripherals
