#include "peripherals/sound/kaiser_window.h"

#include <cmath>

namespace peripherals {

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

double KaiserBeta(double stopband_db) {
  if (stopband_db > 50.0) return 0.1102 * (stopband_db - 8.7);
  if (stopband_db > 21.0) {
    return 0.5842 * std::pow(stopband_db - 21.0, 0.4) + 0.07886 * (stopband_db - 21.0);
  }
  return 0.0;
}

}  // namespace peripherals
