#pragma once
// Score layout: where a note of a pitch and length stands on a staff and
// which symbol draws it, and a writer that lays out whole staves into the
// records of a song.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kv1/writer.h"

namespace kv1 {

enum class Clef { kTreble, kTrebleOctave, kBass };

// Lengths in twenty-fourths of a quarter note, so that a thirty-second note
// and the triplets of eighth and quarter notes all stay whole.
enum class Length {
  kThirtySecond = 3,
  kSixteenth = 6,
  kEighth = 12,
  kTriplet = 16,  // a quarter-note triplet
  kQuarter = 24,
  kHalf = 48,
  kWhole = 96,
};
inline constexpr int kQuarterUnits = 24;
// A quarter note at a tempo of T quarter notes a minute lasts this many
// timer ticks over T.
inline constexpr int kQuarterTickFactor = 17474;
constexpr int UnitsOf(Length length) { return static_cast<int>(length); }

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
// Timer ticks of a time in twenty-fourths of a quarter note.
int TicksOfUnits(int units, int tempo);
// Notes from the third ledger line below a staff to the third above it are
// drawn with their ledger lines.
inline constexpr int kLowestStep = -6;
inline constexpr int kHighestStep = 14;
inline constexpr int kHighestPitch = 58;
inline constexpr int kFirstPitchKey = 31;  // the MIDI key of pitch index 0

// One item of a staff: a note (step above the bottom line, length, group,
// an accidental code before it or 0), a rest, a bar line, or a symbol of its
// own at dy below the staff top. A spelled note names its alteration (-1, 0
// or +1) instead, and the writer puts the accidental it needs before it.
// units, when not 0, is how long the note or rest sounds (a triplet's notes
// sound shorter than they are written); ticks, when not 0, its timer ticks
// outright; tempo, when not 0, the tempo it sounds at, not the song's. A key
// item changes the key signature from there on (key as StaffScore's). A clef
// item stands only where a staff of that clef opens: the flow starts a new
// staff at it, since a staff shows one clef.
struct ScoreItem {
  enum class Kind { kNote, kRest, kBar, kSymbol, kKey, kClef };
  Kind kind = Kind::kNote;
  int step = 0;
  Length length = Length::kQuarter;
  int group = 0;
  std::int16_t accidental = 0;
  std::int16_t code = 0;
  int dy = 0;
  bool spelled = false;
  int alter = 0;
  int units = 0;
  int ticks = 0;
  int tempo = 0;
  int key = 0;
  Clef clef = Clef::kTreble;
};
ScoreItem NoteItem(int step, Length length, int group = 0, std::int16_t accidental = 0);
ScoreItem SpelledNoteItem(int step, int alter, Length length, int group = 0, int units = 0);
ScoreItem RestItem(Length length);
ScoreItem BarItem();
ScoreItem SymbolItem(std::int16_t code, int dy);
ScoreItem KeyItem(int key);
ScoreItem ClefItem(Clef clef);

// Columns of 20 units: items stand in columns 4 to kLastColumn.
inline constexpr int kFirstColumn = 4;
inline constexpr int kLastColumn = 31;

// A staff spaced by length gives each note and rest room by its length
// (an eighth or shorter one column, a quarter two, a half three, a whole
// four); otherwise every note and rest takes two.
struct StaffScore {
  Clef clef = Clef::kTreble;
  int key = 0;
  std::vector<ScoreItem> items;
  std::string lyric;
  bool spaced_by_length = false;
};

// Why an item of a staff cannot be laid out, and which one it is.
class LayoutRefusal : public std::out_of_range {
 public:
  LayoutRefusal(std::size_t item, const std::string& why) : std::out_of_range(why), item_(item) {}
  std::size_t item() const { return item_; }

 private:
  std::size_t item_ = 0;
};

// The items run past the last column.
class StaffFull : public LayoutRefusal {
 public:
  using LayoutRefusal::LayoutRefusal;
};

// Where each item of a staff went: the x of its symbol, -1 for none.
struct StaffPlacement {
  std::vector<int> x;
};

// Whether the items fit on one staff; any other refusal is thrown.
bool StaffFits(const StaffScore& staff);

// Lays out staves left to right: clef, key signature and the blank opener,
// then each item in its columns of 20 units, accidentals in effect to the
// end of the bar. Throws LayoutRefusal for a pitch past the tables, a note
// beyond the ledger lines or a staff that runs off the page.
class ScoreWriter {
 public:
  explicit ScoreWriter(int tempo) : tempo_(tempo) {
    song_.tempo = static_cast<std::int16_t>(tempo);
  }

  StaffPlacement staff(int page, int number, const StaffScore& staff);
  const Song& song() const { return song_; }

 private:
  int tempo_ = 120;
  Song song_;
};

}  // namespace kv1
