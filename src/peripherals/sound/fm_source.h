/*
 * Adapts an OplRenderer to the SoundSource interface: register writes queue up with their times
 * until add_to_mix asks for samples up to a given end.
 */
#pragma once
// The OPL2 in the mix.

#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "peripherals/sound/opl_renderer.h"
#include "peripherals/sound/sound_source.h"

namespace peripherals {

class FmSource final : public SoundSource {
 public:
  FmSource(std::uint32_t rate_hz, FmResampling resampling) : renderer_(rate_hz, resampling) {}

  void write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) { renderer_.write(t, reg, value); }

  void add_to_mix(std::int64_t end, float* mix) override;
  int lookahead_samples() const override { return renderer_.lookahead_samples(); }
  std::uint64_t late_events() const override { return renderer_.late_writes(); }

 private:
  OplRenderer renderer_;
  // Scratch for add_to_mix; it grows to the longest request and is never shrunk.
  std::vector<float> samples_;
};

}  // namespace peripherals
