/*
 * Turns a staff's items into positioned records with pitches and durations. LayOut walks the items
 * from left to right, moving a column counter and tracking the key and the bar's accidentals.
 * StaffFits runs it as a trial and drops the result; ScoreWriter::staff runs it and appends the
 * records to the song. A staff that runs out of columns raises StaffFull, while an item that
 * cannot be placed raises LayoutRefusal with its index.
 */
#include "kv1/score_layout.h"

#include <stdexcept>

#include "kv1/symbols.h"

namespace kv1 {
namespace {

// Letters count from 0 for C to 6 for B, in the order in which a key signature adds its signs.
constexpr int kFlatLetters[] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
constexpr int kSharpLetters[] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int kSemitone[] = {0, 2, 4, 5, 7, 9, 11};
// Must differ from -1, 0 and 1: a 0 in the bar is a natural that overrides the key.
constexpr int kNoAlter = 99;  // no accidental yet in the bar
constexpr int kSteps = 80;    // diatonic steps from C0 the layout knows

// 0 whole, 1 half, 2 quarter (and triplet), 3 eighth, 4 sixteenth,
// 5 thirty-second.
int ValueIndex(Length length) {
  switch (length) {
    case Length::kWhole:
      return 0;
    case Length::kHalf:
      return 1;
    case Length::kQuarter:
    case Length::kTriplet:
      return 2;
    case Length::kEighth:
      return 3;
    case Length::kSixteenth:
      return 4;
    case Length::kThirtySecond:
      return 5;
  }
  return 5;
}

int AlterOf(std::int16_t accidental) {
  if (accidental == kSharp) return 1;
  if (accidental == kFlat) return -1;
  return 0;
}

}  // namespace

// Staves count from 1: their tops are at 55, 195 and 335.
int StaffTopY(int staff) { return 55 + 140 * (staff - 1); }

std::int16_t ClefCode(Clef clef) {
  switch (clef) {
    case Clef::kTreble:
      return kTrebleClef;
    case Clef::kTrebleOctave:
      return kTrebleClefOctave;
    case Clef::kBass:
      return kBassClef;
  }
  return kTrebleClef;
}

std::int16_t KeySignatureCode(Clef clef, int key) {
  return static_cast<std::int16_t>((clef == Clef::kBass ? kBassKeySignature : kTrebleKeySignature) +
                                   key);
}

// Steps count seven to the octave from C0, so E4 is 4 * 7 + 2 = 30.
int BottomLineStep(Clef clef) {
  switch (clef) {
    case Clef::kTreble:
      return 30;  // E4
    case Clef::kTrebleOctave:
      return 23;  // E3
    case Clef::kBass:
      return 18;  // G2
  }
  return 30;
}

// Key 0 has no signs, 1 to 7 are that many flats, and from 8 on it is key - 7 sharps. Key 2
// flattens B and E; key 9 sharpens F and C.
int KeyAlter(int key, int letter) {
  if (key >= 1 && key <= 7) {
    for (int i = 0; i < key; ++i) {
      if (kFlatLetters[i] == letter) return -1;
    }
  }
  if (key >= 8) {
    for (int i = 0; i < key - 7; ++i) {
      if (kSharpLetters[i] == letter) return 1;
    }
  }
  return 0;
}

int PitchIndexOf(int step, int alter) {
  // Step 30 with no alteration gives 12 * 5 + 4 = 64, the MIDI number of E4. The step must not be
  // negative, or the index into kSemitone would be too.
  const int midi = 12 * (step / 7 + 1) + kSemitone[step % 7] + alter;
  return midi - kFirstPitchKey;
}

std::int16_t NoteCode(Length length, bool stem_down) {
  const int i = ValueIndex(length);
  if (i == 0) return stem_down ? kWholeNoteHigh : kWholeNoteLow;
  // The whole note has codes of its own, so the stemmed codes count from the half note, whose
  // index is 1.
  return static_cast<std::int16_t>((stem_down ? kHalfNoteDown : kHalfNoteUp) + (i - 1));
}

// Gives the y of the symbol, not of the head: the head lies 10 below it with the stem down and 40
// below it with the stem up. Each step up the staff raises the head by 5.
int NoteY(int staff_top, int step_above_bottom) {
  const int head_y = staff_top + 40 - 5 * step_above_bottom;
  return StemDown(step_above_bottom) ? head_y - 10 : head_y - 40;
}

std::int16_t RestCode(Length length) {
  return static_cast<std::int16_t>(kWholeRest + ValueIndex(length));
}

int RestY(int staff_top, Length length) {
  const int i = ValueIndex(length);
  return staff_top + (i == 0 ? 5 : i == 1 ? 10 : 0);
}

int TicksOfUnits(int units, int tempo) {
  // Multiplies before dividing, so the fraction is dropped just once, at the end. The tempo must
  // not be 0.
  return kQuarterTickFactor * units / (kQuarterUnits * tempo);
}

int TicksOf(Length length, int tempo) { return TicksOfUnits(UnitsOf(length), tempo); }

ScoreItem NoteItem(int step, Length length, int group, std::int16_t accidental) {
  ScoreItem item;
  item.step = step;
  item.length = length;
  item.group = group;
  item.accidental = accidental;
  return item;
}
// A spelled note states the alteration it should sound with, and LayOut works out whether a sign
// is needed. Units other than 0 replace the duration that the length gives.
ScoreItem SpelledNoteItem(int step, int alter, Length length, int group, int units) {
  ScoreItem item = NoteItem(step, length, group);
  item.spelled = true;
  item.alter = alter;
  item.units = units;
  return item;
}
ScoreItem RestItem(Length length) {
  ScoreItem item;
  item.kind = ScoreItem::Kind::kRest;
  item.length = length;
  return item;
}
ScoreItem BarItem() {
  ScoreItem item;
  item.kind = ScoreItem::Kind::kBar;
  return item;
}
ScoreItem KeyItem(int key) {
  ScoreItem item;
  item.kind = ScoreItem::Kind::kKey;
  item.key = key;
  return item;
}
ScoreItem ClefItem(Clef clef) {
  ScoreItem item;
  item.kind = ScoreItem::Kind::kClef;
  item.clef = clef;
  return item;
}
ScoreItem SymbolItem(std::int16_t code, int dy) {
  ScoreItem item;
  item.kind = ScoreItem::Kind::kSymbol;
  item.code = code;
  item.dy = dy;
  return item;
}

namespace {

// Columns a note or rest takes.
int ColumnsOf(const StaffScore& s, Length length) {
  // Without spacing by length, each note or rest takes two columns, whatever its value.
  if (!s.spaced_by_length) return 2;
  switch (ValueIndex(length)) {
    case 0:
      return 4;
    case 1:
      return 3;
    case 2:
      return 2;
    default:
      return 1;
  }
}

// What laying out a staff gives: each record, and each item's x.
struct Laid {
  std::vector<Record> records;
  StaffPlacement placement;
};

// The column counter names the next free column, and x follows from it at 20 units a column.
// Records are gathered locally, so an exception leaves nothing half written in the song.
Laid LayOut(int page, int number, const StaffScore& s, int tempo) {
  Laid laid;
  auto add = [&](int x, int y, std::int16_t code, int group = 0, int pitch = 0, int ticks = 0,
                 int own_tempo = 0) {
    Record r = RecordAt(page, number, x, y, code);
    r.group = static_cast<std::int16_t>(group);
    r.tempo = static_cast<std::int16_t>(own_tempo != 0 ? own_tempo : tempo);
    r.pitch = static_cast<std::int16_t>(pitch);
    r.ticks = static_cast<std::int16_t>(ticks);
    laid.records.push_back(r);
  };
  const int top = StaffTopY(number);
  // The opener: clef, key signature and blank opener stand at fixed x positions, before the first
  // item's column.
  add(0, top - 18, ClefCode(s.clef));
  add(38, top - 15, KeySignatureCode(s.clef, s.key));
  add(80, top - 35, kBlankOpener);
  const int bottom = BottomLineStep(s.clef);
  int key = s.key;
  auto ticks_of = [&](const ScoreItem& item) {
    // Explicit ticks win, then explicit units, then the length. The item's own tempo replaces the
    // staff's for the last two.
    if (item.ticks != 0) return item.ticks;
    const int units = item.units != 0 ? item.units : UnitsOf(item.length);
    return TicksOfUnits(units, item.tempo != 0 ? item.tempo : tempo);
  };
  std::vector<int> alters(kSteps, kNoAlter);  // accidentals of the bar by step
  int column = kFirstColumn;
  bool narrow_before = true;  // the item before took one column (the opener too)
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const ScoreItem& item = s.items[i];
    int x = -1;
    bool narrow = false;
    switch (item.kind) {
      case ScoreItem::Kind::kBar:
        x = 20 * (column + 1) + 3;
        add(x, top + 5, kBarLine);
        // An accidental holds to the end of its bar, so the bar line brings the key signature back
        // into force.
        alters.assign(kSteps, kNoAlter);
        column += 1;
        narrow = true;
        break;
      case ScoreItem::Kind::kSymbol:
        x = 20 * (column + 1) + 2;
        add(x, top + item.dy, item.code);
        column += 2;
        break;
      case ScoreItem::Kind::kKey:
        // The same key again is no change.
        if (item.key == key) break;
        key = item.key;
        x = 20 * (column + 1) + 2;
        add(x, top - 15, KeySignatureCode(s.clef, key));
        alters.assign(kSteps, kNoAlter);
        column += 2;
        break;
      case ScoreItem::Kind::kClef:
        // A clef equal to the staff's adds no record and takes no column, as the opener already
        // shows it.
        if (item.clef != s.clef) throw LayoutRefusal(i, "a change of clef within a staff");
        break;
      case ScoreItem::Kind::kRest: {
        x = 20 * (column + 1) + 4;
        add(x, RestY(top, item.length), RestCode(item.length), 0, 0, ticks_of(item), item.tempo);
        const int columns = ColumnsOf(s, item.length);
        column += columns;
        narrow = columns == 1;
        break;
      }
      case ScoreItem::Kind::kNote: {
        if (item.step < kLowestStep || item.step > kHighestStep) {
          throw LayoutRefusal(i, "a note beyond the third ledger line of the staff");
        }
        const int head_y = top + 40 - 5 * item.step;
        // Item steps count from the bottom line, d from C0; the accidentals and the pitch need the
        // latter.
        const int d = bottom + item.step;
        if (d < 0 || d >= kSteps) throw LayoutRefusal(i, "pitch out of range");
        std::int16_t accidental = item.accidental;
        if (item.spelled) {
          // An earlier sign on this step in the bar outweighs the key. In key 1, a B spelled with
          // alter 0 differs from the key's -1 and gets a natural; a second such B in the bar finds
          // 0 in effect and gets no sign.
          const int in_effect = alters[d] != kNoAlter ? alters[d] : KeyAlter(key, d % 7);
          if (item.alter != in_effect) {
            accidental = item.alter > 0 ? kSharp : item.alter < 0 ? kFlat : kNatural;
          }
        }
        if (accidental != 0) {
          // A sign after a one-column item would touch it: it keeps a column free.
          if (s.spaced_by_length && narrow_before) column += 1;
          // The sign takes the column before the note: from column 5 a sharp stands at 110 and the
          // note, now in column 6, at 144.
          const int ax = 20 * (column + 1) + 4 - 14;
          const int dy = accidental == kFlat ? 15 : 10;
          add(ax + (accidental == kNatural ? 1 : 0), head_y - dy, accidental);
          // Kept for this step alone, so the same letter in another octave still follows the key.
          alters[d] = AlterOf(accidental);
          column += 1;
        }
        // Read again after the sign is placed, so that the pitch includes it.
        const int alter = alters[d] != kNoAlter ? alters[d] : KeyAlter(key, d % 7);
        const int pitch = PitchIndexOf(d, alter);
        if (pitch < 1 || pitch > kHighestPitch) throw LayoutRefusal(i, "pitch out of range");
        x = 20 * (column + 1) + 4;
        add(x, NoteY(top, item.step), NoteCode(item.length, StemDown(item.step)), item.group, pitch,
            ticks_of(item), item.tempo);
        const int columns = ColumnsOf(s, item.length);
        column += columns;
        narrow = columns == 1;
        break;
      }
    }
    narrow_before = narrow;
    // One entry per item, so indexes match the items; -1 marks a clef or a repeated key, which
    // draw nothing.
    laid.placement.x.push_back(x);
    // Checked after the item has taken its columns, so a closing bar line or the space behind a
    // long note can also fill the staff.
    if (column > kLastColumn) {
      throw StaffFull(
          i, "staff too full: page " + std::to_string(page) + " staff " + std::to_string(number));
    }
  }
  return laid;
}

}  // namespace

bool StaffFits(const StaffScore& staff) {
  try {
    // Page, staff number and tempo do not affect the columns, so fixed values serve for the trial.
    // A LayoutRefusal for a bad item passes on to the caller.
    LayOut(1, 1, staff, 120);
  } catch (const StaffFull&) {
    return false;
  }
  return true;
}

StaffPlacement ScoreWriter::staff(int page, int number, const StaffScore& s) {
  // Laid out before song_ is touched, so a staff that throws leaves the song as it was.
  Laid laid = LayOut(page, number, s, tempo_);
  song_.records.insert(song_.records.end(), laid.records.begin(), laid.records.end());
  const int line = 3 * (page - 1) + (number - 1);
  if (song_.lyrics.size() <= static_cast<std::size_t>(line)) song_.lyrics.resize(line + 1, " ");
  song_.lyrics[line] = s.lyric.empty() ? " " : s.lyric;
  return laid.placement;
}

}  // namespace kv1
