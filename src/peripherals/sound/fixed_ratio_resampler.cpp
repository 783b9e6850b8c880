#include "peripherals/sound/fixed_ratio_resampler.h"

#include <array>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace peripherals {
namespace {

#if defined(__SSE2__)
// (x0[j], x0[j], x1[j], x1[j])
template <bool kNear>
__m128 TwoSamples(const float* x0, const float* x1, int j) {
  __m128 both;
  if constexpr (kNear) {
    both = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(x0 + j));
  } else {
    both = _mm_unpacklo_ps(_mm_load_ss(x0 + j), _mm_load_ss(x1 + j));
  }
  return _mm_unpacklo_ps(both, both);
}

// Eight output samples, two a vector as lanes (a, b, a, b): each lane sums
// one row's taps in order, as SincInterpolator::at() does; four vectors side
// by side, so that no sum waits on the one before. Bit k of kNear: the
// input sample of output 2k + 1 follows that of output 2k. sums gets each
// sample's two sums in turn.
template <unsigned kNear>
void SumEight(const float* const* x, const float* const* c, int taps, float* sums) {
  __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
  for (int j = 0; j < taps; ++j) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
      ((acc[k] = _mm_add_ps(
            acc[k],
            _mm_mul_ps(_mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(),
                                                 reinterpret_cast<const __m64*>(c[2 * k] + 2 * j)),
                                    reinterpret_cast<const __m64*>(c[2 * k + 1] + 2 * j)),
                       TwoSamples<((kNear >> k) & 1) != 0>(x[2 * k], x[2 * k + 1], j)))),
       ...);
    }
    (std::make_index_sequence<4>());
  }
  for (int k = 0; k < 4; ++k) _mm_storeu_ps(sums + 4 * k, acc[k]);
}

using SumFunction = void (*)(const float* const*, const float* const*, int, float*);

template <std::size_t... mask>
constexpr std::array<SumFunction, sizeof...(mask)> SumTable(std::index_sequence<mask...>) {
  return {&SumEight<mask>...};
}

constexpr std::array<SumFunction, 16> kSumEight = SumTable(std::make_index_sequence<16>());
#endif

}  // namespace

FixedRatioResampler::FixedRatioResampler(const SincInterpolator& filter, std::uint32_t in_rate_hz,
                                         std::uint32_t out_rate_hz)
    : filter_(filter), taps_(2 * filter.half_taps()) {
  const std::uint32_t common = std::gcd(in_rate_hz, out_rate_hz);
  period_ = out_rate_hz / common;
  in_period_ = in_rate_hz / common;
  phases_.resize(static_cast<std::size_t>(period_));
  for (std::int64_t q = 0; q < period_; ++q) {
    Phase& phase = phases_[static_cast<std::size_t>(q)];
    phase.offset = q * in_rate_hz / out_rate_hz;
    // As the renderer computes it for output sample q, and so for every
    // sample a whole number of periods on.
    phase.frac = static_cast<double>(q * in_rate_hz % out_rate_hz) / out_rate_hz;
    const SincInterpolator::Taps t = filter.taps(phase.frac);
    phase.row = t.row;
    phase.mix = t.mix;
  }
  pairs_.resize(static_cast<std::size_t>(SincInterpolator::kPhases * taps_ * 2));
  for (int p = 0; p < SincInterpolator::kPhases; ++p) {
    const float* a = filter.row(p);
    const float* b = filter.row(p + 1);
    float* pair = pairs_.data() + static_cast<std::ptrdiff_t>(p) * taps_ * 2;
    for (int j = 0; j < taps_; ++j) {
      pair[2 * j] = a[j];
      pair[2 * j + 1] = b[j];
    }
  }
}

void FixedRatioResampler::render(const float* in, std::int64_t in_start, std::int64_t first,
                                 std::size_t n, float* out) const {
  const int reach = filter_.half_taps() - 1;
  std::int64_t whole = first / period_ * in_period_;
  auto q = static_cast<std::size_t>(first % period_);
  // The first tap an output sample reads, and its phase; on to the next.
  const auto next = [&](const float** x, const Phase** phase) {
    *phase = &phases_[q];
    *x = in + (whole + (*phase)->offset - in_start - reach);
    if (++q == phases_.size()) {
      q = 0;
      whole += in_period_;
    }
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const float* x[8];
    const Phase* phase[8];
    const float* c[8];
    unsigned near = 0;
    for (int k = 0; k < 8; ++k) {
      next(&x[k], &phase[k]);
      c[k] = pairs_.data() + static_cast<std::ptrdiff_t>(phase[k]->row) * taps_ * 2;
    }
    // Neighbouring output samples mostly read neighbouring input samples.
    for (int k = 0; k < 4; ++k) near |= x[2 * k + 1] == x[2 * k] + 1 ? 1u << k : 0u;
    float sums[16];
    kSumEight[near](x, c, taps_, sums);
    for (int k = 0; k < 8; ++k) {
      const float sa = sums[2 * k];
      const float sb = sums[2 * k + 1];
      out[i + static_cast<std::size_t>(k)] = sa + phase[k]->mix * (sb - sa);
    }
  }
#endif
  for (; i < n; ++i) {
    const float* x = nullptr;
    const Phase* phase = nullptr;
    next(&x, &phase);
    out[i] = filter_.at(x + reach, phase->frac);
  }
}

}  // namespace peripherals
