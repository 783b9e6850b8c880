/*
 * Turns timestamped register writes into samples at the output rate. write queues each one at a
 * chip sample; render runs the chip as far as the filter reaches, resamples history_ and drops
 * what later output no longer reads. Chip samples are generated once and in order, so a write for
 * one already generated moves to chip_position_ and counts as late.
 */
#include "peripherals/sound/opl_renderer.h"

#include <algorithm>

#include "peripherals/sound/sample_clock.h"

namespace peripherals {
namespace {

// Live: pass band to about 20 kHz, stop band from the output's Nyquist
// frequency at 48 kHz, in cycles per chip sample.
constexpr double kCutoffCycles = 22000.0 / OplRenderer::kChipRateHz;
constexpr int kHalfTaps = 32;
constexpr double kStopbandDb = 80.0;
constexpr std::int64_t kChipBlock = 256;

}  // namespace

OplRenderer::OplRenderer(std::uint32_t rate_hz, FmResampling resampling) : rate_hz_(rate_hz) {
  if (resampling == FmResampling::kLive) {
    interpolator_.emplace(kCutoffCycles, kHalfTaps, kStopbandDb);
    live_.emplace(*interpolator_, kChipRateHz, rate_hz);
    half_taps_ = kHalfTaps;
  } else {
    offline_.emplace(kChipRateHz, rate_hz);
    half_taps_ = offline_->taps() / 2;
  }
  // An output sample reads the chip up to half_taps_ samples past its time.
  lookahead_samples_ =
      static_cast<int>(((half_taps_ + 1) * static_cast<std::int64_t>(rate_hz_) + kChipRateHz - 1) /
                       kChipRateHz) +
      1;
}

// The division rounds down: at 48,000 Hz, m = 100 gives 4,971,600 / 48,000 = 103.
std::int64_t OplRenderer::chip_base(std::int64_t m) const { return m * kChipRateHz / rate_hz_; }

void OplRenderer::write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) {
  written_ = true;
  std::int64_t chip_sample = SampleAt(t, kChipRateHz);
  // Keeps the queue in time order, so that run_chip need only look at its front.
  if (!pending_.empty()) chip_sample = std::max(chip_sample, pending_.back().chip_sample);
  if (chip_sample < chip_position_) {
    ++late_writes_;
    chip_sample = chip_position_;
  }
  pending_.push_back(Write{chip_sample, reg, value});
}

void OplRenderer::run_chip(std::int64_t chip_end) {
  while (chip_position_ < chip_end) {
    while (!pending_.empty() && pending_.front().chip_sample <= chip_position_) {
      chip_.write(pending_.front().reg, pending_.front().value);
      pending_.pop_front();
    }
    std::int64_t stop = std::min(chip_end, chip_position_ + kChipBlock);
    // Stops short at the next queued write, so that it acts on its own chip sample and not a block
    // later.
    if (!pending_.empty()) stop = std::min(stop, pending_.front().chip_sample);
    const std::size_t have = history_.size();
    const auto n = static_cast<std::size_t>(stop - chip_position_);
    history_.resize(have + n);
    chip_.generate(history_.data() + have, n);
    chip_position_ = stop;
  }
}

void OplRenderer::render(std::int64_t end, float* out) {
  if (end <= position_) return;
  const auto wanted = static_cast<std::size_t>(end - position_);
  if (!written_) {
    std::fill(out, out + wanted, 0.0f);
    // Time passes without running the chip. history_ is still empty, so its start must move along
    // with chip_position_.
    chip_position_ = chip_base(end);
    history_start_ = chip_position_;
    position_ = end;
    return;
  }
  // Samples before the chip was first run read as the silence they were.
  const std::int64_t first_needed = chip_base(position_) - half_taps_ + 1;
  if (first_needed < history_start_) {
    // At position_ 0 with half_taps_ 32, first_needed is -31 and 31 zeros go in front.
    history_.insert(history_.begin(), static_cast<std::size_t>(history_start_ - first_needed),
                    0.0f);
    history_start_ = first_needed;
  }
  // The last output sample, end - 1, reads half_taps_ chip samples past its base; the bound is
  // exclusive, hence the extra one.
  run_chip(chip_base(end - 1) + half_taps_ + 1);
  if (live_) {
    live_->render(history_.data(), history_start_, position_, wanted, out);
  } else {
    offline_->render(history_.data(), history_start_, position_, wanted, out);
  }
  position_ = end;
  // Keep only what the next output sample still reads.
  const std::int64_t keep_from = chip_base(position_) - half_taps_ + 1;
  if (keep_from > history_start_) {
    history_.erase(history_.begin(), history_.begin() + (keep_from - history_start_));
    history_start_ = keep_from;
  }
}

}  // namespace peripherals
