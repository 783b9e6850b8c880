#pragma once
// PitchIndex 0 to 58: index i is the equal-tempered note with MIDI key i + 31;
// 0 is silent.

#include <cstdint>

inline constexpr int kPitchCount = 59;

extern std::uint16_t PitDivisorTable[kPitchCount];
extern std::uint16_t FmFnumLowTable[kPitchCount];
extern std::uint16_t FmKeyBlockTable[kPitchCount];

void FillPitchTables();

// A pitch as the tables take it: one a song file gives outside 0 to 58 is
// the silent entry rather than a read past the tables.
inline std::uint16_t PitchTableIndex(std::uint16_t pitch) {
  return pitch < kPitchCount ? pitch : 0;
}
