#pragma once
// Score layout: where a note of a pitch and length stands on a staff and
// which symbol draws it, and a writer that lays out whole staves into the
// records of a song.

#include <cstdint>
#include <string>
#include <vector>

#include "kv1/writer.h"

namespace kv1 {

enum class Clef { kTreble, kTrebleOctave, kBass };

// Lengths in twelfths of a quarter note, so that triplets stay whole.
enum class Length {
  kThirtySecond = 1,
  kSixteenth = 3,
  kEighth = 6,
  kTriplet = 8,  // a quarter-note triplet
  kQuarter = 12,
  kHalf = 24,
  kWhole = 48,
};
constexpr int TwelfthsOf(Length length) { return static_cast<int>(length); }

// Top line of staff 1, 2 or 3 of a page.
int StaffTopY(int staff);
std::int16_t ClefCode(Clef clef);
// key: 0 none, 1 to 7 flats, 8 to 14 one to seven sharps.
std::int16_t KeySignatureCode(Clef clef, int key);
// Diatonic step (C0 = 0, seven to an octave) of the staff's bottom line.
int BottomLineStep(Clef clef);
// What the key signature does to a letter (0 C to 6 B): -1, 0 or +1.
int KeyAlter(int key, int letter);
// The pitch index (MIDI key - 31) of a diatonic step raised or lowered by
// alter semitones.
int PitchIndexOf(int step, int alter);

// Notes at or above the middle line have their stems down, their heads high.
constexpr bool StemDown(int step_above_bottom) { return step_above_bottom >= 4; }
// A triplet note takes the quarter note's symbol.
std::int16_t NoteCode(Length length, bool stem_down);
// y of the glyph's top-left for a note step steps above the bottom line
// (0 the line, 1 the space above, ...).
int NoteY(int staff_top, int step_above_bottom);
std::int16_t RestCode(Length length);
int RestY(int staff_top, Length length);
// Timer ticks of a length at a tempo in quarter notes a minute.
int TicksOf(Length length, int tempo);

// One item of a staff: a note (step above the bottom line, length, group,
// an accidental code before it or 0), a rest, a bar line, or a symbol of its
// own at dy below the staff top.
struct ScoreItem {
  enum class Kind { kNote, kRest, kBar, kSymbol };
  Kind kind = Kind::kNote;
  int step = 0;
  Length length = Length::kQuarter;
  int group = 0;
  std::int16_t accidental = 0;
  std::int16_t code = 0;
  int dy = 0;
};
ScoreItem NoteItem(int step, Length length, int group = 0, std::int16_t accidental = 0);
ScoreItem RestItem(Length length);
ScoreItem BarItem();
ScoreItem SymbolItem(std::int16_t code, int dy);

struct StaffScore {
  Clef clef = Clef::kTreble;
  int key = 0;
  std::vector<ScoreItem> items;
  std::string lyric;
};

// Lays out staves left to right: clef, key signature and the blank opener,
// then each item in its columns of 20 units, accidentals in effect to the
// end of the bar. Throws std::out_of_range for a pitch past the tables or a
// staff that runs off the page.
class ScoreWriter {
 public:
  explicit ScoreWriter(int tempo) : tempo_(tempo) {}

  void staff(int page, int number, const StaffScore& staff);
  const Song& song() const { return song_; }

 private:
  void add(int page, int staff, int x, int y, std::int16_t code, int group = 0, int pitch = 0,
           int ticks = 0);

  int tempo_ = 120;
  Song song_;
};

}  // namespace kv1
