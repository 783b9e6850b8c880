// Writes the sample songs shipped under songs/: MELODY.KV1, a one-page
// melody, and RAINSONG.KV1, ten pages through every key with ties, a
// triplet and lyrics. Together they use every symbol code the score draws.
//
//   make_sample_songs OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "../tests/support/kv1_builder.h"

namespace {

using kv1::Record;

// Lengths in quarter notes times 12 (so triplets stay whole).
enum Len { k32 = 1, k16 = 3, k8 = 6, kTriplet = 8, k4 = 12, k2 = 24, k1 = 48 };

enum class Clef { kTreble, kTrebleOctave, kBass };

// One item of a staff: a note (step above the bottom line, length), a rest,
// a bar line, or a symbol of its own.
struct Item {
  enum Kind { kNote, kRest, kBar, kSymbol } kind = kNote;
  int step = 0;        // notes: 0 bottom line, 1 the space above, ...
  int len = k4;        // notes and rests
  int accidental = 0;  // 81 sharp, 82 flat, 83 natural before the note
  int group = 0;
  int glyph = 0;  // symbols: their code
  int dy = 0;     // symbols: y below the staff top
};

Item N(int step, int len, int group = 0, int accidental = 0) {
  return Item{Item::kNote, step, len, accidental, group, 0, 0};
}
Item R(int len) { return Item{Item::kRest, 0, len, 0, 0, 0, 0}; }
Item Bar() { return Item{Item::kBar, 0, 0, 0, 0, 0, 0}; }
Item Sym(int glyph, int dy) { return Item{Item::kSymbol, 0, 0, 0, 0, glyph, dy}; }

struct Staff {
  Clef clef = Clef::kTreble;
  int key = 0;  // 0 none, 1 to 7 flats, 8 to 14 one to seven sharps
  std::vector<Item> items;
  std::string lyric;
};

constexpr int kFlatLetters[] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
constexpr int kSharpLetters[] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int kSemitone[] = {0, 2, 4, 5, 7, 9, 11};

int KeyAlter(int key, int letter) {
  if (key >= 1 && key <= 7) {
    for (int i = 0; i < key; ++i)
      if (kFlatLetters[i] == letter) return -1;
  }
  if (key >= 8) {
    for (int i = 0; i < key - 7; ++i)
      if (kSharpLetters[i] == letter) return 1;
  }
  return 0;
}

class SongWriter {
 public:
  explicit SongWriter(int tempo) : tempo_(tempo) {}

  void staff(int page, int number, const Staff& s) {
    const int top = 55 + 140 * (number - 1);
    const int clef_code = s.clef == Clef::kTreble ? 1 : s.clef == Clef::kTrebleOctave ? 2 : 3;
    add(page, number, 0, top - 18, clef_code);
    add(page, number, 38, top - 15, (s.clef == Clef::kBass ? 31 : 11) + s.key);
    add(page, number, 80, top - 35, 77);
    // Diatonic number of the bottom line (C0 = 0).
    const int bottom = s.clef == Clef::kTreble ? 30 : s.clef == Clef::kTrebleOctave ? 23 : 18;
    std::vector<int> alters(80, 99);  // accidentals of the bar, 99 none
    int column = 4;
    for (const Item& item : s.items) {
      switch (item.kind) {
        case Item::kBar:
          add(page, number, 20 * (column + 1) + 3, top + 5, 26);
          alters.assign(80, 99);
          column += 1;
          break;
        case Item::kSymbol:
          add(page, number, 20 * (column + 1) + 2, top + item.dy, item.glyph);
          column += 2;
          break;
        case Item::kRest: {
          static const int codes[] = {71, 72, 73, 74, 75, 76};
          const int i = LenIndex(item.len);
          const int dy = i == 0 ? 5 : i == 1 ? 10 : 0;
          add(page, number, 20 * (column + 1) + 4, top + dy, codes[i], 0, 0, Ticks(item.len));
          column += 2;
          break;
        }
        case Item::kNote: {
          const int head_y = top + 40 - 5 * item.step;
          const int d = bottom + item.step;
          if (item.accidental != 0) {
            const int x = 20 * (column + 1) + 4 - 14;
            const int dy = item.accidental == 82 ? 15 : 10;
            add(page, number, x + (item.accidental == 83 ? 1 : 0), head_y - dy, item.accidental);
            alters[d] = item.accidental == 81 ? 1 : item.accidental == 82 ? -1 : 0;
            column += 1;
          }
          const int alter = alters[d] != 99 ? alters[d] : KeyAlter(s.key, d % 7);
          const int midi = 12 * (d / 7 + 1) + kSemitone[d % 7] + alter;
          const int pitch = midi - 31;
          if (pitch < 1 || pitch > 58) throw std::out_of_range("pitch out of range");
          const bool high = item.step >= 4;  // on or above the middle line: stem down
          const int i = LenIndex(item.len);
          int code = 0;
          if (i == 0)
            code = high ? 50 : 51;
          else
            code = (high ? 57 : 52) + (i - 1);
          const int y = high ? head_y - 10 : head_y - 40;
          add(page, number, 20 * (column + 1) + 4, y, code, item.group, pitch, Ticks(item.len));
          column += 2;
          break;
        }
      }
      if (column > 31) {
        throw std::out_of_range("staff too full: page " + std::to_string(page) + " staff " +
                                std::to_string(number));
      }
    }
    const int line = 3 * (page - 1) + (number - 1);
    if (song_.lyrics.size() <= static_cast<std::size_t>(line)) song_.lyrics.resize(line + 1, " ");
    song_.lyrics[line] = s.lyric.empty() ? " " : s.lyric;
  }

  void symbol(int page, int number, int x, int y, int code) { add(page, number, x, y, code); }

  const kv1::Song& song() const { return song_; }

 private:
  static int LenIndex(int len) {
    switch (len) {
      case k1:
        return 0;
      case k2:
        return 1;
      case k4:
      case kTriplet:
        return 2;
      case k8:
        return 3;
      case k16:
        return 4;
      default:
        return 5;
    }
  }
  int Ticks(int len) const { return 17474 * len / (12 * tempo_); }

  void add(int page, int staff, int x, int y, int glyph, int group = 0, int pitch = 0,
           int ticks = 0) {
    Record r = kv1::RecordAt(page, staff, x, y, glyph);
    r.group = static_cast<std::int16_t>(group);
    r.tempo = static_cast<std::int16_t>(tempo_);
    r.pitch = static_cast<std::int16_t>(pitch);
    r.ticks = static_cast<std::int16_t>(ticks);
    song_.records.push_back(r);
  }

  int tempo_ = 120;
  kv1::Song song_;
};

kv1::Song Melody() {
  SongWriter w(108);
  w.staff(1, 1,
          Staff{Clef::kTreble,
                0,
                {N(0, k4), N(1, k4), N(2, k4), N(3, k4), Bar(), N(4, k2), N(3, k8), N(2, k8), Bar(),
                 N(1, k4), N(3, k4, 0, 81), N(2, k2)},
                "Morning comes  a-  cross the hill,  slow and still"});
  w.staff(1, 2,
          Staff{Clef::kTrebleOctave,
                1,
                {N(4, k4), N(5, k8), N(6, k8), N(7, k2), Bar(), N(8, k16), N(5, k16), N(4, k32),
                 N(3, k32), R(k8), R(k16), R(k32), Bar(), N(6, k4, 0, 83)},
                "Birds  a-  wake    and    sing          the   day"});
  w.staff(1, 3,
          Staff{Clef::kBass,
                0,
                {N(2, k4), N(-2, k4), R(k2), Bar(), N(6, k2), N(7, k4), N(9, k4), Bar(), N(4, k1)},
                "Low   and   deep,   home  at   last"});
  return w.song();
}

// The long song: pages 1 and 2 by hand, the rest a walk through the keys.
kv1::Song RainSong() {
  SongWriter w(96);
  w.staff(1, 1,
          Staff{Clef::kTreble,
                0,
                {N(2, k4), N(4, k4), N(6, k4, 1), N(6, k4, 2), Bar(), N(7, k4), N(5, k8), N(4, k8),
                 N(3, k2, 1), Bar(), N(3, k4, 2), R(k4), N(1, k4, 0, 81), N(2, k4)},
                "Rain on the roof,    soft on the pane,     all  through the night"});
  w.staff(
      1, 2,
      Staff{Clef::kTreble,
            1,
            {N(4, k4), N(5, k4), N(4, k4), N(3, k4), Bar(), N(2, kTriplet, 1), N(3, kTriplet, 3),
             N(4, kTriplet, 3), N(5, k2), Bar(), N(4, k2, 1), N(4, k4, 1), N(4, k4, 2)},
            "Drops keep a  time,   one two and three,   ring-  ing  on"});
  w.staff(1, 3,
          Staff{Clef::kTreble,
                2,
                {N(8, k4), N(9, k4), N(10, k2), Bar(), N(7, k4), N(6, k8), N(5, k8), N(4, k4),
                 N(3, k4, 0, 83), Bar(), N(2, k1)},
                "High on the hill,  clouds roll a-  way   home"});
  w.staff(2, 1,
          Staff{Clef::kTreble,
                3,
                {N(-2, k4), N(-1, k4), N(0, k4), N(1, k4), Bar(), N(2, k2, 1), N(2, k8, 2),
                 N(3, k8), N(4, k4), Bar(), R(k1)},
                "Down in the  val-  ley     the   wa- ters"});
  w.staff(2, 2,
          Staff{Clef::kTreble,
                4,
                {N(5, k8), N(4, k8), N(3, k8), N(2, k8), N(1, k16), N(2, k16), Bar(), N(4, k4, 1),
                 N(4, k4, 2), R(k2), Bar(), R(k4), N(6, k4, 0, 82)},
                "run  and  run  a-  way  to  the  sea,   wide    sea"});
  w.staff(2, 3,
          Staff{Clef::kTreble,
                5,
                {N(4, k2, 1), N(4, k2, 2), Bar(), N(5, kTriplet, 1), N(6, kTriplet, 3),
                 N(7, kTriplet, 3), N(8, k2), Bar(), N(7, k1)},
                "Sleep     now,      fall-ing  rain,   fall"});
  // Pages 3 to 10: every key, treble then bass.
  const std::vector<std::vector<int>> figures = {
      {0, 2, 4, 2}, {1, 3, 5, 7}, {6, 5, 4, 3}, {2, 4, 3, 1}, {4, 6, 8, 6}};
  for (int page = 3; page <= 10; ++page) {
    for (int number = 1; number <= 3; ++number) {
      const int i = 3 * (page - 3) + (number - 1) + 6;  // staves after the first six
      if (i >= 30) continue;
      const bool bass = i >= 15;
      const int key = bass ? i - 15 : i;
      const auto& f = figures[static_cast<std::size_t>(i) % figures.size()];
      Staff s{bass ? Clef::kBass : Clef::kTreble, key, {}, ""};
      for (int bar = 0; bar < 2; ++bar) {
        for (int n : f) s.items.push_back(N(n + bar, k4));
        s.items.push_back(Bar());
      }
      s.items.push_back(N(f[0] + 2, k2));
      s.items.push_back(R(k2));
      s.lyric = "la  la  la  la   la  la  la  la   la";
      if (page == 10 && number == 3) {
        // The last staff: a closing whole note, the end mark and two blanks.
        s.items = {N(4, k2), N(2, k2),   Bar(),       N(0, k1),
                   Bar(),    Sym(99, 2), Sym(4, -18), Sym(98, 10)};
        s.lyric = "and  so  the  rain  is  done";
      }
      w.staff(page, number, s);
    }
  }
  return w.song();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_songs OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  std::filesystem::create_directories(out);
  try {
    kv1::WriteBytes(out / "MELODY.KV1", kv1::SongFileBytes(Melody()));
    kv1::WriteBytes(out / "RAINSONG.KV1", kv1::SongFileBytes(RainSong()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_songs: %s\n", e.what());
    return 1;
  }
  return 0;
}
