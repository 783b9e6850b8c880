#include "sound/pitch_tables.h"

#include <cmath>

std::uint16_t PitDivisorTable[kPitchCount];
std::uint16_t FmFnumLowTable[kPitchCount];
std::uint16_t FmKeyBlockTable[kPitchCount];

namespace {

constexpr int kFirstMidiKey = 31;  // index 0; index 1 is G#1
constexpr double kSpeakerClockHz = 1193180.0;

// F-numbers by note name, C first. A C is played as 0x2AE in the block of
// the B below it, which keeps every F-number in the upper half of its range.
constexpr std::uint16_t kFnumByNote[12] = {0x2AE, 0x16B, 0x181, 0x198, 0x1B0, 0x1CA,
                                           0x1E5, 0x202, 0x220, 0x241, 0x263, 0x287};
constexpr std::uint16_t kKeyOn = 0x20;

}  // namespace

void FillPitchTables() {
  PitDivisorTable[0] = 0;
  FmFnumLowTable[0] = 0;
  FmKeyBlockTable[0] = 0;
  for (int i = 1; i < kPitchCount; ++i) {
    const int key = i + kFirstMidiKey;
    const double hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    PitDivisorTable[i] = static_cast<std::uint16_t>(std::lround(kSpeakerClockHz / hz));

    const int note = key % 12;
    const int block = key / 12 - (note == 0 ? 2 : 1);
    const std::uint16_t fnum = kFnumByNote[note];
    FmFnumLowTable[i] = fnum & 0xFF;
    FmKeyBlockTable[i] = kKeyOn | static_cast<std::uint16_t>(block << 2) | (fnum >> 8);
  }
}
