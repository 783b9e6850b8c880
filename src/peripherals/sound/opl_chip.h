#pragma once
// The OPL2 as the Nuked OPL3 core of libadplug models it, driven directly
// rather than through its player front-end, which would hold each write back
// by two samples after the one before it and hand out every sample one late:
// here a write takes effect on the very next sample generated.

#include <cstddef>
#include <cstdint>
#include <memory>

struct _opl3_chip;

namespace peripherals {

class OplChip {
 public:
  static constexpr std::uint32_t kRateHz = 49716;

  OplChip();
  ~OplChip();
  OplChip(const OplChip&) = delete;
  OplChip& operator=(const OplChip&) = delete;

  void write(std::uint8_t reg, std::uint8_t value);
  // The next n samples of the output, full scale 1. An OPL2 sounds the same
  // on the core's two outputs; the left one is taken.
  void generate(float* out, std::size_t n);

  // Every operator is keyed off and has decayed to full attenuation, with no
  // tremolo, vibrato, feedback, rhythm or other waveform that would make its
  // silence depend on more than its phase; and the chip has run since the
  // last write. Then rest() gives the very samples generate() would.
  bool silent() const;
  // The next n samples of a silent chip without running the core: its
  // counters and phases move on as the core moves them, and each operator
  // reads as the core's silent operator does, -1 while its phase is in the
  // negative half and 0 otherwise.
  void rest(float* out, std::size_t n);

 private:
  void rest_one(float* out, const int* moving, int moving_count, std::int32_t still_sum);

  std::unique_ptr<_opl3_chip> chip_;
  // How far each operator's phase moved on the last sample generated.
  std::uint32_t phase_steps_[36] = {};
  bool steps_known_ = false;
};

}  // namespace peripherals
