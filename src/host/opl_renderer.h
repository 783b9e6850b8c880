#pragma once
// The OPL2, rendered by the Nuked OPL3 core at the chip's own 49,716 Hz, each
// register write applied on its own chip sample, then resampled to the
// output rate.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "pc/clock.h"

class CNemuopl;
struct soxr;

namespace host {

class OplRenderer {
 public:
  static constexpr std::uint32_t kChipRateHz = 49716;

  explicit OplRenderer(std::uint32_t rate_hz);
  ~OplRenderer();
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

  void run_chip(std::int64_t chip_end);

  std::uint32_t rate_hz_;
  std::unique_ptr<CNemuopl> chip_;
  soxr* resampler_ = nullptr;
  std::deque<Write> pending_;
  std::int64_t chip_position_ = 0;
  std::int64_t position_ = 0;
  // Resampled output not yet handed out, and how much of the resampler's
  // start-up delay is still to be dropped.
  std::deque<float> ready_;
  std::int64_t delay_to_drop_ = 0;
  int lookahead_samples_ = 0;
  std::vector<short> chip_buffer_;
  std::vector<float> chip_mono_;
  std::vector<float> resampled_;
  std::uint64_t late_writes_ = 0;
  // A chip never written to stays silent: no need to run it.
  bool written_ = false;
};

}  // namespace host
