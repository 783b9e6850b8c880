#include "kv1/score_layout.h"

#include <stdexcept>

#include "kv1/symbols.h"

namespace kv1 {
namespace {

constexpr int kFlatLetters[] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
constexpr int kSharpLetters[] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int kSemitone[] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kFirstPitchKey = 31;  // MIDI key of pitch index 0
constexpr int kHighestPitch = 58;
constexpr int kLastColumn = 31;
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
  const int midi = 12 * (step / 7 + 1) + kSemitone[step % 7] + alter;
  return midi - kFirstPitchKey;
}

std::int16_t NoteCode(Length length, bool stem_down) {
  const int i = ValueIndex(length);
  if (i == 0) return stem_down ? kWholeNoteHigh : kWholeNoteLow;
  return static_cast<std::int16_t>((stem_down ? kHalfNoteDown : kHalfNoteUp) + (i - 1));
}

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

int TicksOf(Length length, int tempo) { return 17474 * TwelfthsOf(length) / (12 * tempo); }

ScoreItem NoteItem(int step, Length length, int group, std::int16_t accidental) {
  return ScoreItem{ScoreItem::Kind::kNote, step, length, group, accidental, 0, 0};
}
ScoreItem RestItem(Length length) {
  return ScoreItem{ScoreItem::Kind::kRest, 0, length, 0, 0, 0, 0};
}
ScoreItem BarItem() { return ScoreItem{ScoreItem::Kind::kBar, 0, Length::kQuarter, 0, 0, 0, 0}; }
ScoreItem SymbolItem(std::int16_t code, int dy) {
  return ScoreItem{ScoreItem::Kind::kSymbol, 0, Length::kQuarter, 0, 0, code, dy};
}

void ScoreWriter::staff(int page, int number, const StaffScore& s) {
  const int top = StaffTopY(number);
  add(page, number, 0, top - 18, ClefCode(s.clef));
  add(page, number, 38, top - 15, KeySignatureCode(s.clef, s.key));
  add(page, number, 80, top - 35, kBlankOpener);
  const int bottom = BottomLineStep(s.clef);
  std::vector<int> alters(kSteps, kNoAlter);  // accidentals of the bar by step
  int column = 4;
  for (const ScoreItem& item : s.items) {
    switch (item.kind) {
      case ScoreItem::Kind::kBar:
        add(page, number, 20 * (column + 1) + 3, top + 5, kBarLine);
        alters.assign(kSteps, kNoAlter);
        column += 1;
        break;
      case ScoreItem::Kind::kSymbol:
        add(page, number, 20 * (column + 1) + 2, top + item.dy, item.code);
        column += 2;
        break;
      case ScoreItem::Kind::kRest:
        add(page, number, 20 * (column + 1) + 4, RestY(top, item.length), RestCode(item.length), 0,
            0, TicksOf(item.length, tempo_));
        column += 2;
        break;
      case ScoreItem::Kind::kNote: {
        const int head_y = top + 40 - 5 * item.step;
        const int d = bottom + item.step;
        if (d < 0 || d >= kSteps) throw std::out_of_range("pitch out of range");
        if (item.accidental != 0) {
          const int x = 20 * (column + 1) + 4 - 14;
          const int dy = item.accidental == kFlat ? 15 : 10;
          add(page, number, x + (item.accidental == kNatural ? 1 : 0), head_y - dy,
              item.accidental);
          alters[d] = AlterOf(item.accidental);
          column += 1;
        }
        const int alter = alters[d] != kNoAlter ? alters[d] : KeyAlter(s.key, d % 7);
        const int pitch = PitchIndexOf(d, alter);
        if (pitch < 1 || pitch > kHighestPitch) throw std::out_of_range("pitch out of range");
        add(page, number, 20 * (column + 1) + 4, NoteY(top, item.step),
            NoteCode(item.length, StemDown(item.step)), item.group, pitch,
            TicksOf(item.length, tempo_));
        column += 2;
        break;
      }
    }
    if (column > kLastColumn) {
      throw std::out_of_range("staff too full: page " + std::to_string(page) + " staff " +
                              std::to_string(number));
    }
  }
  const int line = 3 * (page - 1) + (number - 1);
  if (song_.lyrics.size() <= static_cast<std::size_t>(line)) song_.lyrics.resize(line + 1, " ");
  song_.lyrics[line] = s.lyric.empty() ? " " : s.lyric;
}

void ScoreWriter::add(int page, int staff, int x, int y, std::int16_t code, int group, int pitch,
                      int ticks) {
  Record r = RecordAt(page, staff, x, y, code);
  r.group = static_cast<std::int16_t>(group);
  r.tempo = static_cast<std::int16_t>(tempo_);
  r.pitch = static_cast<std::int16_t>(pitch);
  r.ticks = static_cast<std::int16_t>(ticks);
  song_.records.push_back(r);
}

}  // namespace kv1
