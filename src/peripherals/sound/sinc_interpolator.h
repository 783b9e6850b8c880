#pragma once
// Band-limited interpolation between samples, for resampling: a
// Kaiser-windowed sinc tabulated at fine fractions of a sample and
// interpolated linearly between them. What it gives depends only on the
// samples under the kernel and the fraction, never on how the stream was
// cut into blocks.

#include <cstdint>
#include <vector>

namespace peripherals {

class SincInterpolator {
 public:
  // cutoff_cycles: the filter's corner in cycles per input sample (under
  // 0.5); half_taps: taps on each side of the point; stopband_db: the
  // window's attenuation.
  SincInterpolator(double cutoff_cycles, int half_taps, double stopband_db);

  static constexpr int kPhases = 256;

  int half_taps() const { return half_taps_; }
  // The signal at position base + frac (0 <= frac < 1), where x points at
  // sample base: reads x[-half_taps + 1] to x[half_taps].
  float at(const float* x, double frac) const;

  // What at() reads for frac: the 2 * half_taps taps of row, those of the
  // row after it, and how far between the two the point lies.
  struct Taps {
    int row = 0;
    float mix = 0.0f;
  };
  Taps taps(double frac) const;
  const float* row(int p) const {
    return table_.data() + static_cast<std::ptrdiff_t>(p) * 2 * half_taps_;
  }

 private:
  int half_taps_;
  // (kPhases + 1) rows of 2 * half_taps taps; row p is for frac p / kPhases.
  std::vector<float> table_;
};

}  // namespace peripherals
