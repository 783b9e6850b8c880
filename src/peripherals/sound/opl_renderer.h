#pragma once
// The OPL2 rendered at the chip's own 49,716 Hz, each register write applied
// on the chip sample its emulated time falls in, then taken to the output
// rate by band-limited interpolation.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "pc/clock.h"
#include "peripherals/sound/fixed_ratio_resampler.h"
#include "peripherals/sound/opl_chip.h"
#include "peripherals/sound/polyphase_resampler.h"
#include "peripherals/sound/sinc_interpolator.h"

namespace peripherals {

// kLive: the long sinc live sound was tuned with, every sample as
// SincInterpolator::at() gives it. kOffline: a short polyphase filter, for
// renders to files, where the long sinc took a quarter or more of the time.
enum class FmResampling { kLive, kOffline };

class OplRenderer {
 public:
  static constexpr std::uint32_t kChipRateHz = OplChip::kRateHz;

  OplRenderer(std::uint32_t rate_hz, FmResampling resampling);
  // The resampler points at the interpolator held here.
  OplRenderer(const OplRenderer&) = delete;
  OplRenderer& operator=(const OplRenderer&) = delete;

  void write(pc::Cycles t, std::uint8_t reg, std::uint8_t value);
  // Renders output samples [position(), end) into out. Writes up to
  // lookahead_samples() past end must be known.
  void render(std::int64_t end, float* out);
  std::int64_t position() const { return position_; }
  int lookahead_samples() const { return lookahead_samples_; }
  std::uint64_t late_writes() const { return late_writes_; }

 private:
  struct Write {
    std::int64_t chip_sample = 0;
    std::uint8_t reg = 0;
    std::uint8_t value = 0;
  };

  // Generates chip samples up to, not including, chip_end.
  void run_chip(std::int64_t chip_end);
  // The chip sample at or before output sample m.
  std::int64_t chip_base(std::int64_t m) const;

  std::uint32_t rate_hz_;
  OplChip chip_;
  // One of the two, as chosen.
  std::optional<SincInterpolator> interpolator_;
  std::optional<FixedRatioResampler> live_;
  std::optional<PolyphaseResampler> offline_;
  // The chip samples an output sample reads: half_taps_ - 1 before its own,
  // half_taps_ after.
  int half_taps_ = 0;
  std::deque<Write> pending_;
  // Chip samples from history_start_ to chip_position_.
  std::vector<float> history_;
  std::int64_t history_start_ = 0;
  std::int64_t chip_position_ = 0;
  std::int64_t position_ = 0;
  int lookahead_samples_ = 0;
  std::uint64_t late_writes_ = 0;
  // A chip never written to stays silent: no need to run it.
  bool written_ = false;
};

}  // namespace peripherals
