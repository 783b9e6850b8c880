#pragma once
// The symbol codes of a record's glyph word.

#include <cstdint>

namespace kv1 {

// Staff openers.
inline constexpr std::int16_t kTrebleClef = 1;
inline constexpr std::int16_t kTrebleClefOctave = 2;  // with an 8 below
inline constexpr std::int16_t kBassClef = 3;
inline constexpr std::int16_t kBlankClef = 4;
// Key signatures: the first code of each clef's fifteen is the blank one,
// then 1 to 7 flats, then 1 to 7 sharps.
inline constexpr std::int16_t kTrebleKeySignature = 11;
inline constexpr std::int16_t kBassKeySignature = 31;
inline constexpr int kKeySignatures = 15;

inline constexpr std::int16_t kBarLine = 26;

// Notes: the whole note with its head high or low, then half to
// thirty-second with the stem up (head low) and with the stem down (head
// high).
inline constexpr std::int16_t kWholeNoteHigh = 50;
inline constexpr std::int16_t kWholeNoteLow = 51;
inline constexpr std::int16_t kHalfNoteUp = 52;
inline constexpr std::int16_t kThirtySecondNoteUp = 56;
inline constexpr std::int16_t kHalfNoteDown = 57;
inline constexpr std::int16_t kThirtySecondNoteDown = 61;

// Codes 62 to 70 draw nothing and play as rests; 71 to 76 are the whole to
// thirty-second rests.
inline constexpr std::int16_t kFirstUndrawnRest = 62;
inline constexpr std::int16_t kWholeRest = 71;
inline constexpr std::int16_t kThirtySecondRest = 76;

inline constexpr std::int16_t kBlankOpener = 77;
inline constexpr std::int16_t kSharp = 81;
inline constexpr std::int16_t kFlat = 82;
inline constexpr std::int16_t kNatural = 83;
inline constexpr std::int16_t kBlank = 98;
inline constexpr std::int16_t kPointer = 99;

constexpr bool IsNote(std::int16_t code) {
  return code >= kWholeNoteHigh && code <= kThirtySecondNoteDown;
}
constexpr bool IsRest(std::int16_t code) {
  return code >= kFirstUndrawnRest && code <= kThirtySecondRest;
}
// Head at the bottom of the glyph (the stem rises from it).
constexpr bool IsLowHead(std::int16_t code) {
  return code >= kWholeNoteLow && code <= kThirtySecondNoteUp;
}
// Head at the top of the glyph.
constexpr bool IsHighHead(std::int16_t code) {
  return code == kWholeNoteHigh || (code >= kHalfNoteDown && code <= kThirtySecondNoteDown);
}

// The written value of a note or rest symbol in 96ths of a whole note (a
// thirty-second is 3); 0 for the undrawn rests, which have none.
constexpr int WrittenValueOf(std::int16_t code) {
  constexpr int kValues[] = {96, 48, 24, 12, 6, 3};
  if (code == kWholeNoteHigh || code == kWholeNoteLow) return 96;
  if (code >= kHalfNoteUp && code <= kThirtySecondNoteUp) return kValues[code - kHalfNoteUp + 1];
  if (code >= kHalfNoteDown && code <= kThirtySecondNoteDown) {
    return kValues[code - kHalfNoteDown + 1];
  }
  if (code >= kWholeRest && code <= kThirtySecondRest) return kValues[code - kWholeRest];
  return 0;
}

}  // namespace kv1
