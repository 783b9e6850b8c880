#pragma once
// Pitches and keys: the steps and keys of written notes, key signatures
// and their moving by semitones, the clefs, and the K: field.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "abc_tune.h"
#include "kv1/score_layout.h"

namespace kv1tool {

inline constexpr int kLetterSteps[] = {5, 6, 0, 1, 2, 3, 4};  // A to G as steps from C

using Signature = std::array<int, 7>;  // the alteration of C to B

// The key signature index of the score layout for sharps (flats below 0).
int KeyIndexOfSharps(int sharps);

Signature SignatureOf(int sharps);

// The key signature that holds these alterations, if one does.
std::optional<int> SharpsOf(const Signature& s);

// The MIDI key of a step with no alteration, C0 = 0.
int NaturalKey(int step);

// The step of a sounding key written as near the step given as one sign
// allows: a double sharp or flat shows as its neighbour.
int SpelledStep(int step, int key);

// A key of sharps moved by semitones: the key of fewer signs, and the steps
// its notes move by.
struct KeyMove {
  int sharps = 0;
  int steps = 0;
};
KeyMove MovedKey(int sharps, int semitones);

// A clef the staff takes, written alone or as clef=bass.
std::optional<kv1::Clef> ClefOf(std::string word);

// The octaves a clef such as treble-8 or bass+8 moves its notes by, as
// abc2midi sounds them; none for a word that is no clef.
std::optional<int> ClefOctaveOf(std::string word);

// A clef the staff cannot take, such as alto or bass3: for typesetting.
bool IsOtherClef(std::string word);

// What a K: field says.
struct KeyField {
  std::optional<kv1::Clef> clef;  // the last clef of the staff's it names
  std::vector<int> clef_octaves;  // of each clef word, in order
  std::optional<int> octave;      // octave=
  std::optional<int> sharps;      // the signature as shown, when the field gives one
  Signature signature{};          // with sharps
};

// `sharps` is the signature before, which accidentals alone add to; a
// refusal names `at`.
KeyField ReadKeyField(const std::string& value, int sharps, SourcePlace at);

}  // namespace kv1tool
