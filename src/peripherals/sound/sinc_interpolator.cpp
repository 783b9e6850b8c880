#include "peripherals/sound/sinc_interpolator.h"

#include <cmath>
#include <numbers>

#include "peripherals/sound/kaiser_window.h"

namespace peripherals {

SincInterpolator::SincInterpolator(double cutoff_cycles, int half_taps, double stopband_db)
    : half_taps_(half_taps) {
  const int taps = 2 * half_taps;
  const double beta = KaiserBeta(stopband_db);
  const double norm = BesselI0(beta);
  table_.resize(static_cast<std::size_t>((kPhases + 1) * taps));
  for (int p = 0; p <= kPhases; ++p) {
    const double frac = static_cast<double>(p) / kPhases;
    std::vector<double> h(static_cast<std::size_t>(taps));
    double sum = 0.0;
    for (int j = 0; j < taps; ++j) {
      // Distance of tap j from the point, in input samples.
      const double d = (j - half_taps + 1) - frac;
      const double u = d / half_taps;
      const double window =
          std::abs(u) >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - u * u)) / norm;
      const double arg = 2.0 * std::numbers::pi * cutoff_cycles * d;
      const double sinc = d == 0.0 ? 1.0 : std::sin(arg) / arg;
      h[static_cast<std::size_t>(j)] = sinc * window;
      sum += h[static_cast<std::size_t>(j)];
    }
    // Each fraction passes a constant unchanged.
    for (int j = 0; j < taps; ++j) {
      table_[static_cast<std::size_t>(p * taps + j)] =
          static_cast<float>(h[static_cast<std::size_t>(j)] / sum);
    }
  }
}

SincInterpolator::Taps SincInterpolator::taps(double frac) const {
  const double scaled = frac * kPhases;
  int p = static_cast<int>(scaled);
  if (p >= kPhases) p = kPhases - 1;
  return Taps{p, static_cast<float>(scaled - p)};
}

float SincInterpolator::at(const float* x, double frac) const {
  const int taps = 2 * half_taps_;
  const Taps t = this->taps(frac);
  const float mix = t.mix;
  const float* a = row(t.row);
  const float* b = a + taps;
  const float* first = x - half_taps_ + 1;
  float sa = 0.0f;
  float sb = 0.0f;
  for (int j = 0; j < taps; ++j) {
    sa += a[j] * first[j];
    sb += b[j] * first[j];
  }
  return sa + mix * (sb - sa);
}

}  // namespace peripherals
