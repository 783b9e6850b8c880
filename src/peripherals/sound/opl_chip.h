#pragma once
// The OPL2 as the Nuked OPL3 core models it (the copy libadplug is built
// from, in third_party/nuked-opl3), driven directly rather than through a
// player front-end, which would hold each write back by two samples after
// the one before it and hand out every sample one late: here a write takes
// effect on the very next sample generated. The core computes only the
// operators and channels that can sound, and gives the samples the whole
// core would.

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

 private:
  std::unique_ptr<_opl3_chip> chip_;
};

}  // namespace peripherals
