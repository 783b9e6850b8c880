/*
 * All taps are worked out in the constructor; at() then takes two dot products over the same input
 * samples, one for each row next to frac, and blends them by the remainder.
 */
#include "peripherals/sound/sinc_interpolator.h"

#include <cmath>

#include "peripherals/sound/kaiser_window.h"

namespace peripherals {

SincInterpolator::SincInterpolator(double cutoff_cycles, int half_taps, double stopband_db)
    : half_taps_(half_taps) {
  const int taps = 2 * half_taps;
  const double beta = KaiserBeta(stopband_db);
  // One row beyond kPhases, for frac 1.0, gives the last phase a following row to blend with.
  table_.resize(static_cast<std::size_t>((kPhases + 1) * taps));
  for (int p = 0; p <= kPhases; ++p) {
    const std::vector<double> h =
        KaiserSincTaps(static_cast<double>(p) / kPhases, half_taps, cutoff_cycles, beta);
    for (int j = 0; j < taps; ++j) {
      table_[static_cast<std::size_t>(p * taps + j)] =
          static_cast<float>(h[static_cast<std::size_t>(j)]);
    }
  }
}

SincInterpolator::Taps SincInterpolator::taps(double frac) const {
  // For frac 0.3, scaled is 76.8: row 76, mix 0.8.
  const double scaled = frac * kPhases;
  int p = static_cast<int>(scaled);
  // If frac reaches 1.0, row 255 with mix 1 keeps the read of row p + 1 inside the table.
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
