#pragma once
// PitchIndex 0 to 58: index i is the equal-tempered note with MIDI key i + 31;
// 0 is silent.

#include <cstdint>

inline constexpr int kPitchCount = 59;

extern std::uint16_t PitDivisorTable[kPitchCount];
extern std::uint16_t FmFnumLowTable[kPitchCount];
extern std::uint16_t FmKeyBlockTable[kPitchCount];

void FillPitchTables();
