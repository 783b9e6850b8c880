/*
 * Wraps the OPL3 core: a register write goes straight into the chip's state, and generate converts
 * the core's 16-bit samples to floats.
 */
#include "peripherals/sound/opl_chip.h"

#include <algorithm>

#include "kv_nukedopl.h"

namespace peripherals {
namespace {

constexpr float kShortScale = 1.0f / 32768.0f;
constexpr std::size_t kBlock = 256;

}  // namespace

OplChip::OplChip() : chip_(std::make_unique<_opl3_chip>()) { OPL3_Reset(chip_.get(), kRateHz); }

OplChip::~OplChip() = default;

void OplChip::write(std::uint8_t reg, std::uint8_t value) {
  OPL3_WriteReg(chip_.get(), reg, value);
}

void OplChip::generate(float* out, std::size_t n) {
  Bit16s samples[kBlock];
  while (n > 0) {
    // The stack buffer bounds each run: n = 600 is made as 256, 256 and 88.
    const std::size_t run = std::min(n, kBlock);
    KvOPL3_GenerateSparse(chip_.get(), samples, static_cast<Bit32u>(run));
    for (std::size_t i = 0; i < run; ++i) out[i] = static_cast<float>(samples[i]) * kShortScale;
    out += run;
    n -= run;
  }
}

}  // namespace peripherals
