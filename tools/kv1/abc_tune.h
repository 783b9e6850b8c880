#pragma once
// An ABC tune as the reader takes it: one voice of it, its repeats and parts
// played out, as notes, rests, bar lines and lyric syllables in the order
// they sound, each with the line and column it was written at.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kv1/score_layout.h"
#include "tune_book.h"

namespace kv1tool {

// The MIDI keys the player sounds: the flow refuses a note past them, once
// the whole tune is known, so that its hint moves every note into reach.
inline constexpr int kLowestPlayerKey = 32;
inline constexpr int kHighestPlayerKey = 89;
inline constexpr const char* kOutOfPlayerRange =
    "a note outside the player's range (MIDI keys 32 to 89, G#1 to F6)";

struct SourcePlace {
  int line = 0;    // from 1
  int column = 0;  // from 1
};

struct AbcEvent {
  enum class Kind { kNote, kRest, kBar };
  Kind kind = Kind::kNote;
  SourcePlace at;
  int step = 0;           // diatonic step, C0 = 0 (notes), as shown
  int alter = 0;          // -1, 0, +1 (notes), as shown
  int key = 0;            // MIDI key number (notes)
  int written_step = 0;   // before any transposing (notes)
  int written_alter = 0;  // -2 to +2
  int units = 0;          // length in twenty-fourths of a quarter note, as written
  bool tied_to_next = false;
  // A tuplet plays `notes` notes of it in the time of `in_time_of` (3 in 2
  // for a triplet); place counts from 1, 0 outside a tuplet.
  int tuplet_place = 0;
  int tuplet_notes = 0;
  int tuplet_of = 0;
  int tuplet_in_time_of = 0;
  int tempo = 120;                      // quarter notes a minute, where the note stands
  int sharps = 0;                       // the key signature where the note stands
  kv1::Clef clef = kv1::Clef::kTreble;  // the clef where the note stands
  std::string syllable;
};

// What a KV1 song cannot hold and was left out: one entry per kind, with its
// first place.
struct AbcLeftOut {
  std::string what;
  SourcePlace first;
  int count = 0;
};

// Why a song goes without what, in a few words.
std::string WhyLeftOut(const std::string& what);

struct AbcTune {
  std::string title;
  int tempo = 120;                      // quarter notes a minute, the first of the tune
  kv1::Clef clef = kv1::Clef::kTreble;  // the first note's
  int sharps = 0;                       // the first key signature: sharps above 0, flats below
  int transposed = 0;                   // the semitones its notes were moved by
  std::vector<AbcEvent> events;
  std::vector<AbcLeftOut> left_out;  // in the order first met
};

struct AbcOptions {
  std::optional<std::string> voice;  // V: ID; none: the first voice
  int transpose = 0;                 // semitones
};

// One line naming the place and why.
class AbcRefusal : public std::runtime_error {
 public:
  AbcRefusal(SourcePlace at, const std::string& why);
  SourcePlace at() const { return at_; }
  // The reason alone, without the place what() opens with.
  const std::string& why() const { return why_; }

 private:
  SourcePlace at_;
  std::string why_;
};

// Throws AbcRefusal with the line and column in the file.
AbcTune ReadAbcTune(const BookTune& tune, const AbcOptions& options = {});
// A file of one tune; a second tune is refused.
AbcTune ReadAbc(const std::string& text, const AbcOptions& options = {});

}  // namespace kv1tool
