#pragma once
// The OPL2 as the Nuked OPL3 core of libadplug models it, driven directly
// rather than through its player front-end, which would hold each write back
// by two samples after the one before it and hand out every sample one late:
// here a write takes effect on the very next sample generated.

#include <cstddef>
#include <cstdint>
#include <memory>

struct _opl3_chip;

namespace host {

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

}  // namespace host
