#include "peripherals/sound/polyphase_resampler.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "peripherals/sound/kaiser_window.h"

namespace peripherals {
namespace {

constexpr int kLanes = PolyphaseResampler::kLanes;
// Of the output rate: the band kept flat, and where the stop band begins;
// what lies between folds back only above the flat band.
constexpr double kPassFraction = 0.375;
constexpr double kStopFraction = 1.0 - kPassFraction;
constexpr double kStopbandDb = 90.0;

// Kaiser's estimate of the length that reaches kStopbandDb over the
// transition band, made even.
int TapsFor(double transition_cycles) {
  const double length = (kStopbandDb - 7.95) / (14.36 * transition_cycles);
  return static_cast<int>(std::ceil(length / 2.0)) * 2;
}

// Groups that follow one another from the one whose first input sample x
// points at: their phases' offsets, rows and how many rows each sums.
struct GroupRun {
  const float* x;
  const std::int64_t* offsets;
  const float* rows;
  std::size_t stride;
  const int* group_rows;
  std::size_t count;
};

// Each lane keeps four sums, over rows k, k + 4, ... in turn, so that no add
// waits on the one just before it; they are added as (0 + 2) + (1 + 3).
// Lane l: the rows times x[k + l], all rows.
#if defined(__SSE2__)
// Lanes 0-3 and 4-7 in a register each; the sums stay in registers.
inline void AddRow(__m128& low, __m128& high, const float* c, const float* x) {
  low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(c), _mm_loadu_ps(x)));
  high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(c + 4), _mm_loadu_ps(x + 4)));
}

inline void SumGroup(const float* x, const float* rows, int steps, float* out) {
  __m128 l0 = _mm_setzero_ps(), l1 = l0, l2 = l0, l3 = l0;
  __m128 h0 = l0, h1 = l0, h2 = l0, h3 = l0;
  int k = 0;
  for (; k + 4 <= steps; k += 4) {
    AddRow(l0, h0, rows + k * kLanes, x + k);
    AddRow(l1, h1, rows + (k + 1) * kLanes, x + k + 1);
    AddRow(l2, h2, rows + (k + 2) * kLanes, x + k + 2);
    AddRow(l3, h3, rows + (k + 3) * kLanes, x + k + 3);
  }
  if (k < steps) AddRow(l0, h0, rows + k * kLanes, x + k);
  if (k + 1 < steps) AddRow(l1, h1, rows + (k + 1) * kLanes, x + k + 1);
  if (k + 2 < steps) AddRow(l2, h2, rows + (k + 2) * kLanes, x + k + 2);
  _mm_storeu_ps(out, _mm_add_ps(_mm_add_ps(l0, l2), _mm_add_ps(l1, l3)));
  _mm_storeu_ps(out + 4, _mm_add_ps(_mm_add_ps(h0, h2), _mm_add_ps(h1, h3)));
}

// The same sums, all eight lanes in one register: each lane's arithmetic is
// unchanged, so are its floats.
__attribute__((target("avx"))) inline void AddRowAvx(__m256& sum, const float* c, const float* x) {
  sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(c), _mm256_loadu_ps(x)));
}

__attribute__((target("avx"))) inline void SumGroupAvx(const float* x, const float* rows, int steps,
                                                       float* out) {
  __m256 s0 = _mm256_setzero_ps(), s1 = s0, s2 = s0, s3 = s0;
  int k = 0;
  for (; k + 4 <= steps; k += 4) {
    AddRowAvx(s0, rows + k * kLanes, x + k);
    AddRowAvx(s1, rows + (k + 1) * kLanes, x + k + 1);
    AddRowAvx(s2, rows + (k + 2) * kLanes, x + k + 2);
    AddRowAvx(s3, rows + (k + 3) * kLanes, x + k + 3);
  }
  if (k < steps) AddRowAvx(s0, rows + k * kLanes, x + k);
  if (k + 1 < steps) AddRowAvx(s1, rows + (k + 1) * kLanes, x + k + 1);
  if (k + 2 < steps) AddRowAvx(s2, rows + (k + 2) * kLanes, x + k + 2);
  _mm256_storeu_ps(out, _mm256_add_ps(_mm256_add_ps(s0, s2), _mm256_add_ps(s1, s3)));
}

// Whole groups one after another, the first reading from x; in one call, so
// that the switch to AVX and back is paid once a run.
__attribute__((target("avx"))) void SumGroupsAvx(const GroupRun& run, float* out) {
  for (std::size_t g = 0; g < run.count; ++g) {
    SumGroupAvx(run.x + (run.offsets[g * kLanes] - run.offsets[0]), run.rows + g * run.stride,
                run.group_rows[g], out + g * kLanes);
  }
}
#else
inline void SumGroup(const float* x, const float* rows, int steps, float* out) {
  float part[4][kLanes] = {};
  for (int k = 0; k < steps; ++k) {
    for (int l = 0; l < kLanes; ++l) part[k % 4][l] += rows[k * kLanes + l] * x[k + l];
  }
  for (int l = 0; l < kLanes; ++l) out[l] = (part[0][l] + part[2][l]) + (part[1][l] + part[3][l]);
}
#endif

void SumGroups(const GroupRun& run, float* out) {
  for (std::size_t g = 0; g < run.count; ++g) {
    SumGroup(run.x + (run.offsets[g * kLanes] - run.offsets[0]), run.rows + g * run.stride,
             run.group_rows[g], out + g * kLanes);
  }
}

// One lane of SumGroup on its own, over only the rows its taps are in: the
// others hold zeros, which leave a sum as it was.
float SumLane(const float* x, const float* rows, int lane, int from, int to) {
  float part[4] = {};
  for (int k = from; k < to; ++k) part[k % 4] += rows[k * kLanes + lane] * x[k + lane];
  return (part[0] + part[2]) + (part[1] + part[3]);
}

}  // namespace

PolyphaseResampler::PolyphaseResampler(std::uint32_t in_rate_hz, std::uint32_t out_rate_hz) {
  if (out_rate_hz == 0 || out_rate_hz > in_rate_hz) {
    throw std::invalid_argument("resampler: the output rate must be between 1 Hz and the input's " +
                                std::to_string(in_rate_hz) + " Hz, not " +
                                std::to_string(out_rate_hz) + " Hz");
  }
  phases_ = Shared(in_rate_hz, out_rate_hz);
#if defined(__SSE2__)
  avx_ = __builtin_cpu_supports("avx");
#endif
}

std::shared_ptr<const PolyphaseResampler::Phases> PolyphaseResampler::Shared(
    std::uint32_t in_rate_hz, std::uint32_t out_rate_hz) {
  static std::mutex mutex;
  static std::map<std::pair<std::uint32_t, std::uint32_t>, std::shared_ptr<const Phases>> made;
  const std::lock_guard lock(mutex);
  auto& phases = made[{in_rate_hz, out_rate_hz}];
  if (!phases) phases = std::make_shared<const Phases>(Design(in_rate_hz, out_rate_hz));
  return phases;
}

PolyphaseResampler::Phases PolyphaseResampler::Design(std::uint32_t in_rate_hz,
                                                      std::uint32_t out_rate_hz) {
  Phases p;
  const std::uint32_t common = std::gcd(in_rate_hz, out_rate_hz);
  p.period = out_rate_hz / common;
  p.in_period = in_rate_hz / common;
  const double cutoff = (kPassFraction + kStopFraction) / 2.0 * out_rate_hz / in_rate_hz;
  p.taps = TapsFor((kStopFraction - kPassFraction) * out_rate_hz / in_rate_hz);
  const int half = p.taps / 2;
  const double beta = KaiserBeta(kStopbandDb);

  const auto phases = static_cast<std::size_t>(p.period);
  p.offsets.resize(phases);
  p.first_row.resize(phases);
  for (std::size_t q = 0; q < phases; ++q) {
    p.offsets[q] = static_cast<std::int64_t>(q) * in_rate_hz / out_rate_hz;
    const std::size_t lane = q % kLanes;
    // Never less than the lane: the input moves on at least as fast.
    p.first_row[q] = static_cast<int>(p.offsets[q] - p.offsets[q - lane]) - static_cast<int>(lane);
    p.steps = std::max(p.steps, p.first_row[q] + p.taps);
  }
  const std::size_t groups = (phases + kLanes - 1) / kLanes;
  p.group_rows.resize(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    p.group_rows[g] = p.first_row[std::min(phases, (g + 1) * kLanes) - 1] + p.taps;
  }
  p.table.assign(groups * static_cast<std::size_t>(p.steps * kLanes) + kLanes, 0.0f);
  const auto address = reinterpret_cast<std::uintptr_t>(p.table.data()) / sizeof(float);
  p.table_start = (kLanes - address % kLanes) % kLanes;
  for (std::size_t q = 0; q < phases; ++q) {
    const double frac =
        static_cast<double>(static_cast<std::int64_t>(q) * in_rate_hz % out_rate_hz) / out_rate_hz;
    const std::vector<double> h = KaiserSincTaps(frac, half, cutoff, beta);
    float* rows =
        p.table.data() + p.table_start + q / kLanes * static_cast<std::size_t>(p.steps * kLanes);
    for (int j = 0; j < p.taps; ++j) {
      const auto k = static_cast<std::size_t>(p.first_row[q] + j);
      rows[k * kLanes + q % kLanes] = static_cast<float>(h[static_cast<std::size_t>(j)]);
    }
  }
  return p;
}

void PolyphaseResampler::render(const float* in, std::int64_t in_start, std::int64_t first,
                                std::size_t n, float* out) const {
  const Phases& p = *phases_;
  const int reach = p.taps / 2 - 1;
  const auto period = static_cast<std::size_t>(p.period);
  // Phase q of the period that starts at input sample whole.
  auto q = static_cast<std::size_t>(first % p.period);
  std::int64_t whole = first / p.period * p.in_period;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t lane = q % kLanes;
    const float* rows = p.group(q / kLanes);
    const float* x = in + (whole + p.offsets[q - lane] - reach - in_start);
    std::size_t done = 1;
    // Whole groups only where all their lanes are wanted: the others would
    // read input the caller need not hold.
    const std::size_t groups = lane == 0 ? std::min(period - q, n - i) / kLanes : 0;
    if (groups > 0) {
      const GroupRun run{x,
                         &p.offsets[q],
                         rows,
                         static_cast<std::size_t>(p.steps * kLanes),
                         &p.group_rows[q / kLanes],
                         groups};
#if defined(__SSE2__)
      if (avx_) {
        SumGroupsAvx(run, out + i);
      } else {
        SumGroups(run, out + i);
      }
#else
      SumGroups(run, out + i);
#endif
      done = groups * kLanes;
    } else {
      const int from = p.first_row[q];
      out[i] = SumLane(x, rows, static_cast<int>(lane), from, from + p.taps);
    }
    i += done;
    q += done;
    if (q == period) {
      q = 0;
      whole += p.in_period;
    }
  }
}

}  // namespace peripherals
