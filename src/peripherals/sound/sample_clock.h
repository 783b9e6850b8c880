#pragma once
// Sample positions from PIT cycles, in exact integer arithmetic: rounding per
// tick would drift by seconds an hour.

#include <cstdint>

#include "pc/clock.h"

namespace peripherals {

inline constexpr std::uint32_t kOutputRateHz = 48000;

// Index of the sample period that holds cycle t, at rate_hz.
constexpr std::int64_t SampleAt(pc::Cycles t, std::uint32_t rate_hz) {
  const pc::Cycles whole = t / pc::kPitInputHz;
  const pc::Cycles part = t % pc::kPitInputHz;
  return static_cast<std::int64_t>(whole * rate_hz + part * rate_hz / pc::kPitInputHz);
}

// Where in that sample period t falls, 0 to 1.
constexpr double SampleFraction(pc::Cycles t, std::uint32_t rate_hz) {
  const pc::Cycles part = t % pc::kPitInputHz;
  return static_cast<double>(part * rate_hz % pc::kPitInputHz) /
         static_cast<double>(pc::kPitInputHz);
}

// Nearest sample to cycle t.
constexpr std::int64_t NearestSample(pc::Cycles t, std::uint32_t rate_hz) {
  return SampleAt(t, rate_hz) + (SampleFraction(t, rate_hz) >= 0.5 ? 1 : 0);
}

// The first cycle that falls in sample n or later.
constexpr pc::Cycles CyclesAtSample(std::int64_t n, std::uint32_t rate_hz) {
  if (n <= 0) return 0;
  const auto s = static_cast<pc::Cycles>(n);
  const pc::Cycles whole = s / rate_hz;
  const pc::Cycles part = s % rate_hz;
  return whole * pc::kPitInputHz + (part * pc::kPitInputHz + rate_hz - 1) / rate_hz;
}

}  // namespace peripherals
