#pragma once
// A fixed ratio of rates, down from a higher one, by a short Kaiser-windowed
// sinc, for renders that need not keep pace with a sound card. The ratio
// repeats after a period of output samples; each phase of it gets its own
// taps, computed once. Eight neighbouring output samples are summed side by
// side, one input sample a step, so that the loop is plain multiplies and
// adds the compiler can put in vector registers. Flat to 37.5 % of the
// output rate; what would fold back below that is more than 80 dB down.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace peripherals {

class PolyphaseResampler {
 public:
  // Throws std::invalid_argument unless 0 < out_rate_hz <= in_rate_hz.
  PolyphaseResampler(std::uint32_t in_rate_hz, std::uint32_t out_rate_hz);

  int taps() const { return phases_->taps; }
  // Output sample m reads input samples input_base(m) - taps() / 2 + 1 to
  // input_base(m) + taps() / 2.
  std::int64_t input_base(std::int64_t m) const {
    return m / phases_->period * phases_->in_period +
           phases_->offsets[static_cast<std::size_t>(m % phases_->period)];
  }
  // Output samples [first, first + n) into out. in holds the input from
  // sample in_start on, as far as those samples read. Each sample comes out
  // the same however the output is cut into calls.
  void render(const float* in, std::int64_t in_start, std::int64_t first, std::size_t n,
              float* out) const;

  static constexpr int kLanes = 8;

 private:
  struct Phases {
    int taps = 0;
    // Rows a group is laid out in: taps and the most any lane's taps start
    // after lane 0's.
    int steps = 0;
    std::int64_t period = 1;
    std::int64_t in_period = 1;
    // Per phase: its input sample, and the row its own taps start at.
    std::vector<std::int64_t> offsets;
    std::vector<int> first_row;
    // Per group, the rows it sums: to the end of its last lane's taps, so as
    // to read no input past them.
    std::vector<int> group_rows;
    // Phases in groups of kLanes from phase 0: steps rows of kLanes taps,
    // lane l of row k for the input sample k + l past the group's first.
    // From table_start on, at a 32-byte boundary: no row's load straddles
    // two cache lines.
    std::vector<float> table;
    std::size_t table_start = 0;
    const float* group(std::size_t g) const {
      return table.data() + table_start + g * static_cast<std::size_t>(steps * kLanes);
    }
  };
  static Phases Design(std::uint32_t in_rate_hz, std::uint32_t out_rate_hz);
  // Working the taps out takes milliseconds; every resampler between the
  // same two rates shares them.
  static std::shared_ptr<const Phases> Shared(std::uint32_t in_rate_hz, std::uint32_t out_rate_hz);

  std::shared_ptr<const Phases> phases_;
  bool avx_ = false;
};

}  // namespace peripherals
