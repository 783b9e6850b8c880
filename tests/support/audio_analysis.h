#pragma once
// Measurements taken from rendered audio: pitch and onsets.

#include <sndfile.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <numbers>
#include <vector>

namespace audio_test {

inline std::vector<float> ReadMono(const std::filesystem::path& path, int* rate_hz) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) return {};
  std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, samples.data(), info.frames);
  sf_close(f);
  *rate_hz = info.samplerate;
  return samples;
}

// Normalised autocorrelation of x[begin, end) at an integer lag.
inline double Correlation(const std::vector<float>& x, std::size_t begin, std::size_t end,
                          std::size_t lag) {
  double xy = 0.0;
  double xx = 0.0;
  double yy = 0.0;
  for (std::size_t i = begin; i + lag < end; ++i) {
    xy += static_cast<double>(x[i]) * x[i + lag];
    xx += static_cast<double>(x[i]) * x[i];
    yy += static_cast<double>(x[i + lag]) * x[i + lag];
  }
  return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

// The best lag in [lo, hi], refined between samples with a parabola.
inline double BestLag(const std::vector<float>& x, std::size_t begin, std::size_t end,
                      std::size_t lo, std::size_t hi) {
  std::size_t best = lo;
  double best_r = -2.0;
  for (std::size_t lag = lo; lag <= hi; ++lag) {
    const double r = Correlation(x, begin, end, lag);
    if (r > best_r) {
      best_r = r;
      best = lag;
    }
  }
  const double a = Correlation(x, begin, end, best - 1);
  const double c = Correlation(x, begin, end, best + 1);
  const double denom = a - 2.0 * best_r + c;
  return static_cast<double>(best) + (denom != 0.0 ? 0.5 * (a - c) / denom : 0.0);
}

// Fundamental frequency of x[begin, end): a period found within 10 % of the
// expected one, then refined over as many periods as the window allows.
inline double MeasureHz(const std::vector<float>& x, std::size_t begin, std::size_t end,
                        double expected_hz, double rate_hz) {
  const double guess = rate_hz / expected_hz;
  const double period = BestLag(x, begin, end, static_cast<std::size_t>(guess * 0.9),
                                static_cast<std::size_t>(guess * 1.1) + 1);
  const double periods = std::floor(static_cast<double>(end - begin) / 2.0 / period);
  const double lag = periods * period;
  const double refined =
      BestLag(x, begin, end, static_cast<std::size_t>(lag) - 3, static_cast<std::size_t>(lag) + 3);
  return rate_hz * periods / refined;
}

inline double Cents(double measured_hz, double expected_hz) {
  return 1200.0 * std::log2(measured_hz / expected_hz);
}

// Level of one frequency in x[begin, end), Blackman-Harris windowed, in dB
// of a full-scale sine.
inline double LevelDb(const std::vector<float>& x, std::size_t begin, std::size_t end, double hz,
                      double rate_hz) {
  const std::size_t n = end - begin;
  double re = 0.0;
  double im = 0.0;
  double wsum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double p = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
    const double w =
        0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
    const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate_hz;
    re += w * x[begin + i] * std::cos(phase);
    im += w * x[begin + i] * std::sin(phase);
    wsum += w;
  }
  return 20.0 * std::log10(2.0 * std::hypot(re, im) / wsum + 1e-12);
}

// The frequency of the strongest component within a semitone of the
// expected one: the window's spectral peak, found on a grid of ten cents,
// then of one cent, and refined with a parabola through the levels around
// it. Steadier than a period for sampled instruments whose partials beat.
inline double PeakHz(const std::vector<float>& x, std::size_t begin, std::size_t end,
                     double expected_hz, double rate_hz) {
  auto level = [&](double cents) {
    return LevelDb(x, begin, end, expected_hz * std::exp2(cents / 1200.0), rate_hz);
  };
  double best = 0.0;
  double best_db = level(best);
  for (const double step : {10.0, 1.0}) {
    const double around = best;
    for (double c = around - 10.0 * step; c <= around + 10.0 * step; c += step) {
      const double db = level(c);
      if (db > best_db) {
        best_db = db;
        best = c;
      }
    }
  }
  const double a = level(best - 1.0);
  const double c = level(best + 1.0);
  const double denom = a - 2.0 * best_db + c;
  const double cents = best + (denom != 0.0 ? 0.5 * (a - c) / denom : 0.0);
  return expected_hz * std::exp2(cents / 1200.0);
}

// The fundamental from the strongest of the first three harmonics: a low
// piano key's first partial is weak beside its second.
inline double HarmonicPeakHz(const std::vector<float>& x, std::size_t begin, std::size_t end,
                             double expected_hz, double rate_hz) {
  int strongest = 1;
  double strongest_db = LevelDb(x, begin, end, expected_hz, rate_hz);
  for (int h = 2; h <= 3; ++h) {
    const double db = LevelDb(x, begin, end, h * expected_hz, rate_hz);
    if (db > strongest_db) {
      strongest_db = db;
      strongest = h;
    }
  }
  return PeakHz(x, begin, end, strongest * expected_hz, rate_hz) / strongest;
}

}  // namespace audio_test
