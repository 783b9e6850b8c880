/*
 * Queues register writes by chip sample and renders on demand. render calls run_chip block by
 * block until ready_ holds enough resampled output or the lookahead is used up, then hands the
 * samples out. Two clocks run side by side: chip_position_ counts samples at the chip's rate,
 * position_ those at the output rate. A write has to be queued before the chip passes its sample;
 * a later one is applied at the chip's present position and counted.
 */
#include "host/opl_renderer.h"

#include <adplug/nemuopl.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/sample_clock.h"

namespace host {
namespace {

// The most run_chip may be asked for at once: the chip buffers are sized for one block.
constexpr std::int64_t kChipBlock = 256;
constexpr float kShortScale = 1.0f / 32768.0f;

soxr* MakeResampler(std::uint32_t rate_hz) {
  soxr_error_t error = nullptr;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_16_BITQ, 0);
  soxr* r = soxr_create(OplRenderer::kChipRateHz, rate_hz, 1, &error, &io, &quality, nullptr);
  if (error != nullptr) throw std::runtime_error(std::string("soxr: ") + error);
  return r;
}

struct ResamplerTiming {
  std::int64_t delay = 0;      // where an impulse at input 0 comes out
  std::int64_t held_back = 0;  // output it keeps until more input arrives
};

// Sends an impulse through a resampler of its own, so the one in use keeps no trace of it. The
// peak gives the delay; the shortfall against the ideal count gives what is held back. At 48,000
// Hz, 8192 inputs should give 7909 outputs.
ResamplerTiming MeasureResampler(std::uint32_t rate_hz) {
  soxr* r = MakeResampler(rate_hz);
  std::vector<float> in(8192, 0.0f);
  in[0] = 1.0f;
  std::vector<float> out(in.size() + 64, 0.0f);
  std::size_t done_in = 0;
  std::size_t done_out = 0;
  soxr_process(r, in.data(), in.size(), &done_in, out.data(), out.size(), &done_out);
  soxr_delete(r);
  std::size_t peak = 0;
  for (std::size_t i = 0; i < done_out; ++i) {
    if (std::abs(out[i]) > std::abs(out[peak])) peak = i;
  }
  const auto expected = static_cast<std::int64_t>(in.size() * rate_hz / OplRenderer::kChipRateHz);
  return ResamplerTiming{static_cast<std::int64_t>(peak),
                         expected - static_cast<std::int64_t>(done_out)};
}

}  // namespace

OplRenderer::OplRenderer(std::uint32_t rate_hz)
    : rate_hz_(rate_hz), chip_(std::make_unique<CNemuopl>(static_cast<int>(kChipRateHz))) {
  chip_->init();
  resampler_ = MakeResampler(rate_hz_);
  // The filter's group delay is dropped from the front so that the output
  // stays aligned with the clock.
  const ResamplerTiming timing = MeasureResampler(rate_hz_);
  delay_to_drop_ = timing.delay;
  // Covers what the resampler keeps, the delay that is dropped and a margin of 512 samples for
  // working in blocks.
  lookahead_samples_ =
      static_cast<int>(timing.held_back + timing.delay) + 2 * static_cast<int>(kChipBlock);
  chip_buffer_.resize(2 * kChipBlock);
  chip_mono_.resize(kChipBlock);
  resampled_.resize(2 * kChipBlock + 64);
}

OplRenderer::~OplRenderer() { soxr_delete(resampler_); }

void OplRenderer::write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) {
  written_ = true;
  std::int64_t chip_sample = NearestSample(t, kChipRateHz);
  // Never before the write queued last: run_chip looks only at the front, so the queue has to stay
  // in order.
  if (!pending_.empty()) chip_sample = std::max(chip_sample, pending_.back().chip_sample);
  if (chip_sample < chip_position_) {
    ++late_writes_;
    chip_sample = chip_position_;
  }
  pending_.push_back(Write{chip_sample, reg, value});
}

// Splits the span at each write. From 100 to 356 with writes at 100, 100 and 120, it applies the
// first two, renders 20 samples, applies the third and renders 236.
void OplRenderer::run_chip(std::int64_t chip_end) {
  while (chip_position_ < chip_end) {
    std::int64_t stop = chip_end;
    if (!pending_.empty()) stop = std::min(stop, pending_.front().chip_sample);
    while (!pending_.empty() && pending_.front().chip_sample <= chip_position_) {
      chip_->write(pending_.front().reg, pending_.front().value);
      pending_.pop_front();
      stop = pending_.empty() ? chip_end : std::min(chip_end, pending_.front().chip_sample);
    }
    const std::int64_t n = stop - chip_position_;
    if (n <= 0) continue;
    chip_->update(chip_buffer_.data(), static_cast<int>(n));
    // The chip writes interleaved stereo; an OPL2 sounds the same on both.
    for (std::int64_t i = 0; i < n; ++i) {
      chip_mono_[static_cast<std::size_t>(i)] =
          static_cast<float>(chip_buffer_[static_cast<std::size_t>(2 * i)]) * kShortScale;
    }
    std::size_t done_in = 0;
    std::size_t done_out = 0;
    const float* in = chip_mono_.data();
    std::size_t left = static_cast<std::size_t>(n);
    // The resampler may take only part of the input, so the rest is offered again; a pass that
    // neither takes nor gives anything ends the loop.
    while (left > 0) {
      soxr_process(resampler_, in, left, &done_in, resampled_.data(), resampled_.size(), &done_out);
      for (std::size_t i = 0; i < done_out; ++i) {
        if (delay_to_drop_ > 0) {
          --delay_to_drop_;
        } else {
          ready_.push_back(resampled_[i]);
        }
      }
      in += done_in;
      left -= done_in;
      if (done_in == 0 && done_out == 0) break;
    }
    chip_position_ = stop;
  }
}

void OplRenderer::render(std::int64_t end, float* out) {
  if (end <= position_) return;
  const auto wanted = static_cast<std::size_t>(end - position_);
  // The chip's position follows the output without running the core, so the first write still
  // falls on its proper sample.
  if (!written_) {
    std::fill(out, out + wanted, 0.0f);
    chip_position_ = SampleAt(CyclesAtSample(end, rate_hz_), kChipRateHz);
    position_ = end;
    return;
  }
  // The chip never runs past this point, which is why writes up to the lookahead must be known.
  const std::int64_t chip_limit =
      SampleAt(CyclesAtSample(end + lookahead_samples_, rate_hz_), kChipRateHz);
  while (ready_.size() < wanted && chip_position_ < chip_limit) {
    run_chip(std::min(chip_limit, chip_position_ + kChipBlock));
  }
  const std::size_t have = std::min(wanted, ready_.size());
  std::copy_n(ready_.begin(), have, out);
  ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(have));
  // If the limit came first, the rest is silence, and position_ still moves to end.
  std::fill(out + have, out + wanted, 0.0f);
  position_ = end;
}

}  // namespace host
