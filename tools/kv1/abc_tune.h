#pragma once
// An ABC tune of one voice as the reader takes it: its header fields, and
// its body as notes, rests, bar lines and lyric syllables, each with the
// line and column it was written at.

#include <stdexcept>
#include <string>
#include <vector>

#include "kv1/score_layout.h"

namespace kv1tool {

struct SourcePlace {
  int line = 0;    // from 1
  int column = 0;  // from 1
};

struct AbcEvent {
  enum class Kind { kNote, kRest, kBar };
  Kind kind = Kind::kNote;
  SourcePlace at;
  int step = 0;   // diatonic step, C0 = 0 (notes)
  int alter = 0;  // -1, 0, +1 (notes)
  int key = 0;    // MIDI key number (notes)
  int units = 0;  // length in twenty-fourths of a quarter note, as written
  bool tied_to_next = false;
  int triplet = 0;  // 1, 2, 3: its place in a triplet; 0 outside one
  std::string syllable;
};

struct AbcTune {
  std::string title;
  int tempo = 120;  // quarter notes a minute
  kv1::Clef clef = kv1::Clef::kTreble;
  int sharps = 0;  // the key signature: sharps above 0, flats below
  std::vector<AbcEvent> events;
};

// One line naming the place and why.
class AbcRefusal : public std::runtime_error {
 public:
  AbcRefusal(SourcePlace at, const std::string& why);
  SourcePlace at() const { return at_; }

 private:
  SourcePlace at_;
};

AbcTune ReadAbc(const std::string& text);

}  // namespace kv1tool
