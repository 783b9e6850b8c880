/*
 * Designs one phase of a windowed-sinc filter: KaiserBeta turns the stop-band depth into the
 * window's shape, which KaiserSincTaps applies to a sinc before normalizing the taps.
 */
#include "peripherals/sound/kaiser_window.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace peripherals {
namespace {

// The modified Bessel function of the first kind, order 0.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    // A term this small no longer changes the sum in double precision, so most calls end well
    // before 50 terms.
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace

double KaiserBeta(double stopband_db) {
  if (stopband_db > 50.0) return 0.1102 * (stopband_db - 8.7);
  if (stopband_db > 21.0) {
    return 0.5842 * std::pow(stopband_db - 21.0, 0.4) + 0.07886 * (stopband_db - 21.0);
  }
  return 0.0;
}

std::vector<double> KaiserSincTaps(double frac, int half_taps, double cutoff_cycles, double beta) {
  const double norm = BesselI0(beta);
  std::vector<double> h(static_cast<std::size_t>(2 * half_taps));
  double sum = 0.0;
  for (std::size_t j = 0; j < h.size(); ++j) {
    // Distance of tap j from the point, in input samples.
    const double d = (static_cast<int>(j) - half_taps + 1) - frac;
    const double u = d / half_taps;
    // Beyond the window's edge the square root would get a negative number. With half_taps 32 and
    // frac 0.5, j = 0 gives d = -31.5 and u = -0.98, just inside.
    const double window = std::abs(u) >= 1.0 ? 0.0 : BesselI0(beta * std::sqrt(1.0 - u * u)) / norm;
    const double arg = 2.0 * std::numbers::pi * cutoff_cycles * d;
    const double sinc = d == 0.0 ? 1.0 : std::sin(arg) / arg;
    h[j] = sinc * window;
    sum += h[j];
  }
  for (double& tap : h) tap /= sum;
  return h;
}

}  // namespace peripherals
