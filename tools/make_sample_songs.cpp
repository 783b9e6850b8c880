// Writes the sample songs shipped under songs/: MELODY.KV1, a one-page
// melody, and RAINSONG.KV1, ten pages through every key with ties, a
// triplet and lyrics. Together they use every symbol code the score draws.
//
//   make_sample_songs OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "kv1/score_layout.h"
#include "kv1/symbols.h"
#include "kv1/writer.h"

namespace {

using kv1::Clef;
using kv1::StaffScore;

// Short names for the lengths and items the songs are written in.
constexpr kv1::Length k32 = kv1::Length::kThirtySecond;
constexpr kv1::Length k16 = kv1::Length::kSixteenth;
constexpr kv1::Length k8 = kv1::Length::kEighth;
constexpr kv1::Length kTriplet = kv1::Length::kTriplet;
constexpr kv1::Length k4 = kv1::Length::kQuarter;
constexpr kv1::Length k2 = kv1::Length::kHalf;
constexpr kv1::Length k1 = kv1::Length::kWhole;

// In the songs below a tie has group 1 on the note it starts from and 2 on the note that ends it,
// while a triplet is marked 1, 3, 3. Notes outside both keep 0. A step may be negative, as in the
// bass staff of Melody.
kv1::ScoreItem N(int step, kv1::Length length, int group = 0, std::int16_t accidental = 0) {
  return kv1::NoteItem(step, length, group, accidental);
}
kv1::ScoreItem R(kv1::Length length) { return kv1::RestItem(length); }
kv1::ScoreItem Bar() { return kv1::BarItem(); }
// For symbols that are neither note, rest nor bar line; only the last staff of RainSong needs it.
kv1::ScoreItem Sym(std::int16_t code, int dy) { return kv1::SymbolItem(code, dy); }

kv1::Song Melody() {
  kv1::ScoreWriter w(108);
  w.staff(1, 1,
          StaffScore{Clef::kTreble,
                     0,
                     {N(0, k4), N(1, k4), N(2, k4), N(3, k4), Bar(), N(4, k2), N(3, k8), N(2, k8),
                      Bar(), N(1, k4), N(3, k4, 0, kv1::kSharp), N(2, k2)},
                     "Morning comes  a-  cross the hill,  slow and still"});
  // The octave treble clef, the thirty-second notes and the eighth, sixteenth and thirty-second
  // rests occur in no other staff of the two songs, so taking them out here would lose symbols
  // from the pair's joint coverage.
  w.staff(
      1, 2,
      StaffScore{Clef::kTrebleOctave,
                 1,
                 {N(4, k4), N(5, k8), N(6, k8), N(7, k2), Bar(), N(8, k16), N(5, k16), N(4, k32),
                  N(3, k32), R(k8), R(k16), R(k32), Bar(), N(6, k4, 0, kv1::kNatural)},
                 "Birds  a-  wake    and    sing          the   day"});
  w.staff(
      1, 3,
      StaffScore{Clef::kBass,
                 0,
                 {N(2, k4), N(-2, k4), R(k2), Bar(), N(6, k2), N(7, k4), N(9, k4), Bar(), N(4, k1)},
                 "Low   and   deep,   home  at   last"});
  return w.song();
}

// The long song: pages 1 and 2 by hand, the rest a walk through the keys.
kv1::Song RainSong() {
  // The six staves written by hand take keys 0 to 5 in the treble clef, one each in order. The
  // loop further down relies on this and carries on from key 6.
  kv1::ScoreWriter w(96);
  w.staff(
      1, 1,
      StaffScore{Clef::kTreble,
                 0,
                 {N(2, k4), N(4, k4), N(6, k4, 1), N(6, k4, 2), Bar(), N(7, k4), N(5, k8), N(4, k8),
                  N(3, k2, 1), Bar(), N(3, k4, 2), R(k4), N(1, k4, 0, kv1::kSharp), N(2, k4)},
                 "Rain on the roof,    soft on the pane,     all  through the night"});
  // The closing tie runs through three notes, marked 1, 1, 2: the middle one ends a tie and starts
  // the next, and carries 1 again.
  w.staff(1, 2,
          StaffScore{
              Clef::kTreble,
              1,
              {N(4, k4), N(5, k4), N(4, k4), N(3, k4), Bar(), N(2, kTriplet, 1), N(3, kTriplet, 3),
               N(4, kTriplet, 3), N(5, k2), Bar(), N(4, k2, 1), N(4, k4, 1), N(4, k4, 2)},
              "Drops keep a  time,   one two and three,   ring-  ing  on"});
  w.staff(1, 3,
          StaffScore{Clef::kTreble,
                     2,
                     {N(8, k4), N(9, k4), N(10, k2), Bar(), N(7, k4), N(6, k8), N(5, k8), N(4, k4),
                      N(3, k4, 0, kv1::kNatural), Bar(), N(2, k1)},
                     "High on the hill,  clouds roll a-  way   home"});
  // Holds the only whole rest of the two songs.
  w.staff(2, 1,
          StaffScore{Clef::kTreble,
                     3,
                     {N(-2, k4), N(-1, k4), N(0, k4), N(1, k4), Bar(), N(2, k2, 1), N(2, k8, 2),
                      N(3, k8), N(4, k4), Bar(), R(k1)},
                     "Down in the  val-  ley     the   wa- ters"});
  // Holds the only flat sign given to a note in the two songs.
  w.staff(2, 2,
          StaffScore{Clef::kTreble,
                     4,
                     {N(5, k8), N(4, k8), N(3, k8), N(2, k8), N(1, k16), N(2, k16), Bar(),
                      N(4, k4, 1), N(4, k4, 2), R(k2), Bar(), R(k4), N(6, k4, 0, kv1::kFlat)},
                     "run  and  run  a-  way  to  the  sea,   wide    sea"});
  w.staff(2, 3,
          StaffScore{Clef::kTreble,
                     5,
                     {N(4, k2, 1), N(4, k2, 2), Bar(), N(5, kTriplet, 1), N(6, kTriplet, 3),
                      N(7, kTriplet, 3), N(8, k2), Bar(), N(7, k1)},
                     "Sleep     now,      fall-ing  rain,   fall"});
  // Pages 3 to 10: every key, treble then bass.
  const std::vector<std::vector<int>> figures = {
      {0, 2, 4, 2}, {1, 3, 5, 7}, {6, 5, 4, 3}, {2, 4, 3, 1}, {4, 6, 8, 6}};
  for (int page = 3; page <= 10; ++page) {
    for (int number = 1; number <= 3; ++number) {
      // Runs from 6 (page 3, staff 1) to 29 (page 10, staff 3). Values up to 14 are treble keys 6
      // to 14, ending with page 5; 15 to 29 are bass keys 0 to 14, from page 6 on. Changing the
      // number of staves before the loop means changing the 6 as well, or keys are skipped or
      // repeated.
      const int i = 3 * (page - 3) + (number - 1) + 6;  // staves after the first six
      if (i >= 30) continue;
      const bool bass = i >= 15;
      const int key = bass ? i - 15 : i;
      // The five figures take turns by staff, so neighbouring staves differ: i = 6 gives figure 1,
      // {1, 3, 5, 7}.
      const auto& f = figures[static_cast<std::size_t>(i) % figures.size()];
      StaffScore s{bass ? Clef::kBass : Clef::kTreble, key, {}, ""};
      for (int bar = 0; bar < 2; ++bar) {
        // The second bar repeats the figure one step higher: 1, 3, 5, 7 is followed by 2, 4, 6, 8.
        for (int n : f) s.items.push_back(N(n + bar, k4));
        s.items.push_back(Bar());
      }
      // The third bar is a half note two steps above the figure's first, here 3, and a half rest,
      // which fill four quarters like the bars before. No bar line follows it.
      s.items.push_back(N(f[0] + 2, k2));
      s.items.push_back(R(k2));
      // Nine syllables for the nine notes: four, four and one.
      s.lyric = "la  la  la  la   la  la  la  la   la";
      // Replaces the items and lyric just built but keeps the clef and key, so the song still ends
      // in bass key 14. The three symbols at the end appear in no other staff.
      if (page == 10 && number == 3) {
        // The last staff: a closing whole note, the end mark and two blanks.
        s.items = {N(4, k2),
                   N(2, k2),
                   Bar(),
                   N(0, k1),
                   Bar(),
                   Sym(kv1::kPointer, 2),
                   Sym(kv1::kBlankClef, -18),
                   Sym(kv1::kBlank, 10)};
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
  // An exception while a song is built, encoded or written ends in a message and exit code 1.
  // MELODY.KV1 is finished first, so it stays when RAINSONG.KV1 fails.
  try {
    kv1::WriteBytes(out / "MELODY.KV1", kv1::SongFileBytes(Melody()));
    kv1::WriteBytes(out / "RAINSONG.KV1", kv1::SongFileBytes(RainSong()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_sample_songs: %s\n", e.what());
    return 1;
  }
  return 0;
}
