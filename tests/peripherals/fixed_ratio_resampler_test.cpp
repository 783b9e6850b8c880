// The block resampler gives, sample for sample, the float the interpolator
// gives for each output sample on its own, whatever the rates and however
// the stream is cut into blocks.

#include "peripherals/sound/fixed_ratio_resampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "peripherals/sound/sinc_interpolator.h"

namespace {

TEST(FixedRatioResampler, GivesTheInterpolatorsSamplesInBlocksOfAnyLength) {
  constexpr std::uint32_t kIn = 49716;
  const peripherals::SincInterpolator filter(22000.0 / kIn, 32, 80.0);
  const int half = filter.half_taps();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> level(-1.0f, 1.0f);
  std::vector<float> input(60000);
  for (float& v : input) v = level(rng);
  // The output rate, and so the phases' period and whether neighbouring
  // output samples read neighbouring, the same or farther input samples.
  for (const std::uint32_t out_rate : {48000u, 44100u, 22050u, 96000u, 8000u}) {
    SCOPED_TRACE(out_rate);
    const peripherals::FixedRatioResampler resampler(filter, kIn, out_rate);
    // Output samples whose taps all lie within the input.
    std::int64_t m = static_cast<std::int64_t>(half) * out_rate / kIn + 1;
    const std::int64_t end =
        (static_cast<std::int64_t>(input.size()) - half - 1) * out_rate / kIn - 1;
    std::size_t differing = 0;
    std::vector<float> block;
    while (m < end) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - m, 1 + rng() % 300));
      block.assign(n, 0.0f);
      // The input handed on from somewhere before the first tap read.
      const std::int64_t start = resampler.input_base(m) - half + 1 - static_cast<int>(rng() % 5);
      resampler.render(input.data() + start, start, m, n, block.data());
      for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t at = static_cast<std::int64_t>(i) + m;
        const std::int64_t base = at * kIn / out_rate;
        const double frac = static_cast<double>(at * kIn % out_rate) / out_rate;
        EXPECT_EQ(resampler.input_base(at), base);
        differing += block[i] != filter.at(input.data() + base, frac) ? 1 : 0;
      }
      m += static_cast<std::int64_t>(n);
    }
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
