#include "peripherals/sound/fixed_ratio_resampler.h"

#include <numeric>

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

// Four output samples, two a vector as lanes (a, b, a, b): each lane sums
// one row's taps in order, as SincInterpolator::at() does. sums gets each
// sample's two sums in turn.
template <bool kNear01, bool kNear23>
void SumFour(const float* const* x, const float* const* c, int taps, float* sums) {
  __m128 first_two = _mm_setzero_ps();
  __m128 last_two = _mm_setzero_ps();
  for (int j = 0; j < taps; ++j) {
    const __m128 taps01 =
        _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(c[0] + 2 * j)),
                     reinterpret_cast<const __m64*>(c[1] + 2 * j));
    const __m128 taps23 =
        _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(c[2] + 2 * j)),
                     reinterpret_cast<const __m64*>(c[3] + 2 * j));
    first_two = _mm_add_ps(first_two, _mm_mul_ps(taps01, TwoSamples<kNear01>(x[0], x[1], j)));
    last_two = _mm_add_ps(last_two, _mm_mul_ps(taps23, TwoSamples<kNear23>(x[2], x[3], j)));
  }
  _mm_storeu_ps(sums, first_two);
  _mm_storeu_ps(sums + 4, last_two);
}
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
  for (; i + 4 <= n; i += 4) {
    const float* x[4];
    const Phase* phase[4];
    for (int k = 0; k < 4; ++k) next(&x[k], &phase[k]);
    const float* c[4];
    for (int k = 0; k < 4; ++k) {
      c[k] = pairs_.data() + static_cast<std::ptrdiff_t>(phase[k]->row) * taps_ * 2;
    }
    float sums[8];
    // Neighbouring output samples mostly read neighbouring input samples.
    const bool near01 = x[1] == x[0] + 1;
    const bool near23 = x[3] == x[2] + 1;
    if (near01 && near23) {
      SumFour<true, true>(x, c, taps_, sums);
    } else if (near01) {
      SumFour<true, false>(x, c, taps_, sums);
    } else if (near23) {
      SumFour<false, true>(x, c, taps_, sums);
    } else {
      SumFour<false, false>(x, c, taps_, sums);
    }
    for (int k = 0; k < 4; ++k) {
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
