/*
 * Passes register writes straight to the core and draws its output frame by frame, scaling 16-bit
 * samples to floats.
 */
#include "host/opl_chip.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace host {
namespace {

constexpr float kShortScale = 1.0f / 32768.0f;

}  // namespace

OplChip::OplChip() : chip_(std::make_unique<_opl3_chip>()) { OPL3_Reset(chip_.get(), kRateHz); }

// Defined here because unique_ptr needs the complete _opl3_chip to delete it.
OplChip::~OplChip() = default;

void OplChip::write(std::uint8_t reg, std::uint8_t value) {
  OPL3_WriteReg(chip_.get(), reg, value);
}

void OplChip::generate(float* out, std::size_t n) {
  Bit16s frame[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    OPL3_Generate(chip_.get(), frame);
    out[i] = static_cast<float>(frame[0]) * kShortScale;
  }
}

}  // namespace host
