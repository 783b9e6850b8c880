// The offline resampler measured with tones at the chip's rate: flat in the
// pass band, and whatever folds back below its edge far below the tone; and
// the same floats however the output is cut into calls.

#include "peripherals/sound/polyphase_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::uint32_t kChipHz = 49716;
constexpr double kLevel = 0.5;

// Where a frequency lands once sampled at rate_hz.
double Folded(double hz, double rate_hz) {
  const double f = std::fmod(hz, rate_hz);
  return f > rate_hz / 2.0 ? rate_hz - f : f;
}

// Least squares for a sine and cosine at each of hz in y; returns y less
// them and sets the first one's amplitude.
std::vector<double> Remove(const std::vector<double>& y, double rate_hz,
                           const std::vector<double>& hz, double* first_amplitude) {
  const std::size_t cols = 2 * hz.size();
  std::vector<std::vector<double>> basis(cols, std::vector<double>(y.size()));
  for (std::size_t c = 0; c < cols; ++c) {
    for (std::size_t i = 0; i < y.size(); ++i) {
      const double w = 2.0 * std::numbers::pi * hz[c / 2] * static_cast<double>(i) / rate_hz;
      basis[c][i] = c % 2 == 0 ? std::sin(w) : std::cos(w);
    }
  }
  // Normal equations, solved by elimination.
  std::vector<std::vector<double>> a(cols, std::vector<double>(cols + 1, 0.0));
  for (std::size_t r = 0; r < cols; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t i = 0; i < y.size(); ++i) a[r][c] += basis[r][i] * basis[c][i];
    }
    for (std::size_t i = 0; i < y.size(); ++i) a[r][cols] += basis[r][i] * y[i];
  }
  for (std::size_t p = 0; p < cols; ++p) {
    for (std::size_t r = p + 1; r < cols; ++r) {
      const double f = a[r][p] / a[p][p];
      for (std::size_t c = p; c <= cols; ++c) a[r][c] -= f * a[p][c];
    }
  }
  std::vector<double> coef(cols);
  for (std::size_t p = cols; p-- > 0;) {
    double v = a[p][cols];
    for (std::size_t c = p + 1; c < cols; ++c) v -= a[p][c] * coef[c];
    coef[p] = v / a[p][p];
  }
  std::vector<double> rest = y;
  for (std::size_t c = 0; c < cols; ++c) {
    for (std::size_t i = 0; i < y.size(); ++i) rest[i] -= coef[c] * basis[c][i];
  }
  *first_amplitude = std::hypot(coef[0], coef[1]);
  return rest;
}

struct Tone {
  double gain_db = 0.0;
  // All the output but the tone and what folds back above pass_hz, as the
  // level of a sine against the tone's input level.
  double rest_db = 0.0;
};

Tone Measure(const peripherals::PolyphaseResampler& resampler, std::uint32_t out_hz, double pass_hz,
             double hz) {
  std::vector<float> in(kChipHz / 4);
  for (std::size_t i = 0; i < in.size(); ++i) {
    in[i] = static_cast<float>(kLevel * std::sin(2.0 * std::numbers::pi * hz * i / kChipHz + 0.3));
  }
  const std::int64_t first = static_cast<std::int64_t>(resampler.taps()) * out_hz / kChipHz + 1;
  const std::int64_t end =
      (static_cast<std::int64_t>(in.size()) - resampler.taps()) * out_hz / kChipHz;
  std::vector<float> out(static_cast<std::size_t>(end - first));
  resampler.render(in.data(), 0, first, out.size(), out.data());
  const std::vector<double> y(out.begin(), out.end());

  // The tone itself where it is heard, or where it folds to; its image
  // about the chip's rate, where it folds to above the pass band.
  const double tone = Folded(hz, out_hz);
  const double image = Folded(kChipHz - hz, out_hz);
  std::vector<double> expected = {tone};
  if (image > pass_hz) expected.push_back(image);
  double amplitude = 0.0;
  const std::vector<double> rest = Remove(y, out_hz, expected, &amplitude);
  double power = 0.0;
  for (const double e : rest) power += e * e;
  const double rest_level = std::sqrt(2.0 * power / static_cast<double>(rest.size()));
  return Tone{20.0 * std::log10(amplitude / kLevel),
              20.0 * std::log10(std::max(rest_level, 1e-15) / kLevel)};
}

TEST(PolyphaseResampler, PassesTheBandFlatAndKeepsWhatFoldsBackBelowItFarDown) {
  struct Rate {
    std::uint32_t out_hz;
    double pass_hz;
  };
  for (const Rate rate : {Rate{48000, 18000}, Rate{44100, 16537}}) {
    SCOPED_TRACE(rate.out_hz);
    const peripherals::PolyphaseResampler resampler(kChipHz, rate.out_hz);
    // A sweep through the pass band up to its edge.
    for (double hz = 20.0; hz < rate.pass_hz * 1.25; hz *= 1.25) {
      const double f = std::min(hz, rate.pass_hz);
      const Tone t = Measure(resampler, rate.out_hz, rate.pass_hz, f);
      EXPECT_NEAR(t.gain_db, 0.0, 0.1) << f << " Hz";
      EXPECT_LT(t.rest_db, -80.0) << f << " Hz";
    }
    // And on up to the chip's own half rate: the tone fades or folds back
    // above the pass band, its image too; nothing else is left.
    for (double hz = rate.pass_hz; hz < kChipHz / 2.0; hz += 311.0) {
      EXPECT_LT(Measure(resampler, rate.out_hz, rate.pass_hz, hz).rest_db, -80.0) << hz << " Hz";
    }
  }
}

TEST(PolyphaseResampler, GivesTheSameSamplesInBlocksOfAnyLength) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> level(-1.0f, 1.0f);
  std::vector<float> input(30000);
  for (float& v : input) v = level(rng);
  for (const std::uint32_t out_hz : {48000u, 44100u, 22050u, 49716u}) {
    SCOPED_TRACE(out_hz);
    const peripherals::PolyphaseResampler resampler(kChipHz, out_hz);
    const std::int64_t first = resampler.taps() + 3;
    const std::int64_t end =
        (static_cast<std::int64_t>(input.size()) - resampler.taps()) * out_hz / kChipHz;
    std::vector<float> whole(static_cast<std::size_t>(end - first));
    resampler.render(input.data(), 0, first, whole.size(), whole.data());
    std::int64_t m = first;
    std::size_t differing = 0;
    while (m < end) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - m, 1 + rng() % 40));
      // Only the input these samples read, in a buffer of its own, so that
      // reading past it is caught.
      const std::int64_t start = resampler.input_base(m) - resampler.taps() / 2 + 1;
      const std::int64_t stop =
          resampler.input_base(m + static_cast<std::int64_t>(n) - 1) + resampler.taps() / 2 + 1;
      const std::vector<float> held(input.begin() + start, input.begin() + stop);
      std::vector<float> block(n);
      resampler.render(held.data(), start, m, n, block.data());
      for (std::size_t i = 0; i < n; ++i) {
        differing += block[i] != whole[static_cast<std::size_t>(m - first) + i];
      }
      m += static_cast<std::int64_t>(n);
    }
    EXPECT_EQ(differing, 0u);
  }
}

TEST(PolyphaseResampler, RefusesRatesItCannotResampleTo) {
  for (const std::uint32_t out_hz : {0u, 49717u, 96000u}) {
    EXPECT_THROW(peripherals::PolyphaseResampler(kChipHz, out_hz), std::invalid_argument) << out_hz;
  }
}

}  // namespace
