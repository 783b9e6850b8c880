// kv1 convert from ABC: the records of the song made, the screen the player
// shows for it, the MIDI it exports, and each refusal with its line and
// column.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "kv1/symbols.h"
#include "support/golden.h"
#include "support/installed_program.h"
#include "support/kv1_tool.h"

namespace {

using testing_support::ReadMidiNotes;
using testing_support::ReadSongFile;
using testing_support::RunKv1;
using testing_support::Tune;

// A note record cut down to what the tests compare. A note on its own has group 0, a chain of tied
// notes has 1 up to its last note, which has 2, and a triplet has 1, 3, 3.
struct Sounded {
  int key = 0;
  int ticks = 0;
  int group = 0;
};

// Keeps the notes in the order of the records and drops clefs, bar lines and rests. A record's
// pitch counts from MIDI key 31, so pitch 33 becomes key 64.
std::vector<Sounded> NotesOf(const testing_support::SongFile& song) {
  std::vector<Sounded> notes;
  for (const kv1::Record& r : song.records) {
    if (kv1::IsNote(r.glyph)) notes.push_back({r.pitch + 31, r.ticks, r.group});
  }
  return notes;
}

class Kv1AbcImportTest : public testing_support::InstalledProgramTest {
 protected:
  // The conversion must be silent as well as succeed, so a tune that draws a warning fails here.
  // EXPECT does not end the test, and the path is returned even after a failure.
  std::filesystem::path import(const std::filesystem::path& abc, const std::string& song) {
    const auto run = RunKv1({"convert", abc.string(), (out() / song).string()}, out());
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return out() / song;
  }
  // The one line of a refused tune.
  std::string refusal(const std::string& text) {
    const auto abc = out() / "refused.abc";
    std::ofstream(abc) << text;
    const auto run = RunKv1({"convert", abc.string(), (out() / "REFUSED.KV1").string()}, out());
    // A refusal exits with 1, leaves no song file behind and gives its reason in a single line.
    EXPECT_EQ(run.exit_code, 1) << text;
    EXPECT_FALSE(std::filesystem::exists(out() / "REFUSED.KV1")) << text;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const std::string prefix = "kv1: " + abc.string() + ":";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
    // What remains starts with line:column, then a colon, a space and the reason. Callers cut at
    // the first ": " to get the place alone.
    return run.err.substr(prefix.size());
  }
};

TEST_F(Kv1AbcImportTest, EveryConstructBecomesTheRecordsThePlayerSoundsAndShows) {
  const auto song_path = import(Tune("constructs.abc"), "CONSTRUC.KV1");
  const auto song = ReadSongFile(song_path);
  // Tempo 120: a quarter note 145 ticks, an eighth 72, a sixteenth 36, a
  // half 291, an eighth of a triplet 48.
  const std::vector<Sounded> want = {
      {65, 145, 0}, {69, 145, 0}, {72, 145, 0},                // F2 A2 c2
      {73, 145, 0}, {71, 145, 0}, {75, 145, 0},                // ^c2 =B2 _e2
      {86, 145, 0}, {60, 145, 0}, {55, 145, 0},                // d'2 c,2 G,2
      {69, 36, 0},  {70, 36, 0},  {72, 72, 0},                 // A/ B/ c
      {74, 72, 1},  {74, 36, 2},  {76, 36, 0},                 // d>e
      {77, 36, 0},  {79, 72, 1},  {79, 36, 2},                 // f<g
      {72, 48, 1},  {74, 48, 3},  {76, 48, 3},  {77, 291, 0},  // (3cde f4
      {69, 72, 1},  {69, 36, 2},  {70, 36, 0},  {72, 72, 0},   // A3/2 B/ c
      {72, 291, 1}, {72, 145, 1}, {72, 291, 1}, {72, 145, 2},  // c6- | c6
  };
  const std::vector<Sounded> got = NotesOf(song);
  // A wrong count ends the test here, since the loop indexes both lists up to the length of the
  // wanted one.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].key, want[i].key) << i;
    EXPECT_EQ(got[i].ticks, want[i].ticks) << i;
    EXPECT_EQ(got[i].group, want[i].group) << i;
  }
  int sharps = 0, flats = 0, naturals = 0, bars = 0, rests = 0, openers = 0;
  for (const kv1::Record& r : song.records) {
    // The tempo is expected in each record, not in the head alone.
    EXPECT_EQ(r.tempo, 120);
    sharps += r.glyph == kv1::kSharp;
    flats += r.glyph == kv1::kFlat;
    naturals += r.glyph == kv1::kNatural;
    bars += r.glyph == kv1::kBarLine;
    rests += kv1::IsRest(r.glyph);
    // Each staff opens with the treble clef and one flat.
    if (r.x == 0) {
      EXPECT_EQ(r.glyph, kv1::kTrebleClef);
    }
    // The key signature stands at x 38, after the clef at x 0. Its offset from kTrebleKeySignature
    // gives the key: 0 is C major, 1 is one flat.
    if (r.x == 38) {
      EXPECT_EQ(r.glyph, kv1::kTrebleKeySignature + 1);
    }
    // There is one clef at x 0 to a staff, so this counts staves.
    openers += r.x == 0;
  }
  EXPECT_EQ(song.head.tempo, 120);
  EXPECT_EQ(sharps, 1);    // ^c
  EXPECT_EQ(flats, 1);     // _e; the B flats are the key's
  EXPECT_EQ(naturals, 1);  // =B
  EXPECT_EQ(bars, 8);
  EXPECT_EQ(rests, 2);
  EXPECT_GE(openers, 2);
  // The syllables in order under their staves, "|" skipping the rest of a bar.
  std::string words;
  // Joining the lines and splitting at white space drops the padding that places syllables under
  // their notes, so only their order is compared.
  for (const std::string& line : song.lyrics) words += line + " ";
  std::istringstream split(words);
  std::vector<std::string> syllables;
  for (std::string w; split >> w;) syllables.push_back(w);
  const std::vector<std::string> want_syllables = {
      "one", "two", "three", "four",   "five", "six", "sev-", "en", "eight", "nine", "ten",
      "e-",  "le-", "ven",   "twelve", "a",    "b",   "e",    "f",  "g",     "h",    "i"};
  EXPECT_EQ(syllables, want_syllables);

  // The player shows it as the tool draws it, and as the reference has it.
  install("2");
  // The song has to be in the program's directory before the player runs, because the script opens
  // a song, takes the shot and then leaves with esc and y.
  std::filesystem::copy_file(song_path, prog() / "CONSTRUC.KV1");
  const auto player = run(std::string(testing_support::kPastStartPauses) +
                          testing_support::kOpenFirstSong + shot("player") + "key esc y\n");
  ASSERT_EQ(player.exit_code, 0) << player.err;
  const auto pages = RunKv1(
      {"convert", (prog() / "CONSTRUC.KV1").string(), (out() / "tool-%d.png").string()}, out());
  ASSERT_EQ(pages.exit_code, 0) << pages.err;
  // The tool numbers its images by page, and the player's shot is compared with the first. Palette
  // indices are compared, so a difference in the colours alone would not show here.
  const auto tool = host::ReadIndexedPng(out() / "tool-1.png");
  ASSERT_TRUE(tool);
  EXPECT_TRUE(tool->indices == image("player").indices);
  testing_support::ExpectMatchesGolden(image("player"), "abc_constructs");

  // The MIDI it exports: the tune's pitches, each tie one note, and every
  // note as long against the beat as the tune has it.
  ASSERT_EQ(RunKv1({"convert", song_path.string(), (out() / "c.mid").string()}, out()).exit_code,
            0);
  const auto midi = ReadMidiNotes(out() / "c.mid");
  ASSERT_TRUE(midi);
  struct Heard {
    int key;
    double beats;  // to the next note
  };
  // These are 24 notes where the records hold 30: the ties of d>e, f<g and A3/2 each take one
  // away, and the chain of c6 takes three. Lengths run from onset to onset, so rests count with
  // the note before them: key 77 has its own 2 beats and then rests of 1 and 0.5.
  const std::vector<Heard> heard = {
      {65, 1},       {69, 1},           {72, 1},    {73, 1},    {71, 1},       {75, 1},
      {86, 1},       {60, 1},           {55, 1},    {69, 0.25}, {70, 0.25},    {72, 0.5},
      {74, 0.75},    {76, 0.25},        {77, 0.25}, {79, 0.75}, {72, 1.0 / 3}, {74, 1.0 / 3},
      {76, 1.0 / 3}, {77, 2 + 1 + 0.5}, {69, 0.75}, {70, 0.25}, {72, 0.5},     {72, 6}};
  ASSERT_EQ(midi->notes.size(), heard.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(midi->notes[i].key, heard[i].key) << i;
    // The last note has no following onset to measure to, so its 6 beats are not compared.
    if (i + 1 == heard.size()) break;
    const double beats =
        static_cast<double>(midi->notes[i + 1].on_pulses - midi->notes[i].on_pulses) /
        midi->pulses_per_quarter;
    // Whole ticks cannot hit the beats exactly: a sixteenth of 36 ticks against a quarter of 145
    // is 0.248, not 0.25.
    EXPECT_NEAR(beats, heard[i].beats, 0.03) << i;
  }
}

TEST_F(Kv1AbcImportTest, ABassTuneTakesItsClefKeyAndTempo) {
  const auto song = ReadSongFile(import(Tune("bass_in_d.abc"), "LOWROAD.KV1"));
  // Q:1/8=160 is 80 quarter notes a minute: a quarter note of 218 ticks.
  // In 2/4 the unit length is a sixteenth, so D,2 is an eighth.
  EXPECT_EQ(song.head.tempo, 80);
  const std::vector<Sounded> notes = NotesOf(song);
  // The loop below reads one expected key for each note, so the count must be right first.
  ASSERT_EQ(notes.size(), 6u);
  const int keys[] = {50, 53, 57, 58, 57, 62};
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].key, keys[i]) << i;
  // An eighth is half of the 218 ticks of a quarter.
  EXPECT_EQ(notes[0].ticks, 109);
  EXPECT_EQ(notes[2].ticks, 218);
  for (const kv1::Record& r : song.records) {
    if (r.x == 0) {
      EXPECT_EQ(r.glyph, kv1::kBassClef);
    }
    if (r.x == 38) {
      EXPECT_EQ(r.glyph, kv1::kBassKeySignature + 1);
    }                                // one flat
    EXPECT_NE(r.glyph, kv1::kFlat);  // B flat is the key's
  }
  std::istringstream words(song.lyrics[0]);
  std::vector<std::string> got;
  for (std::string w; words >> w;) got.push_back(w);
  EXPECT_EQ(got, (std::vector<std::string>{"down", "the", "low", "road", "home"}));
}

TEST_F(Kv1AbcImportTest, ALongTuneFillsStavesBarByBarThreeToAPageAndStopsAtPage25) {
  auto tune = [](int bars) {
    std::string text = "X:1\nT:Long\nM:4/4\nL:1/4\nK:C\n";
    for (int bar = 0; bar < bars; ++bar) {
      // Both bar texts are 10 characters long and four go on a line, after five lines of header.
      // The line and column worked out at the end of the test depend on this.
      text += bar % 2 == 0 ? "C D E F | " : "G A B c | ";
      if (bar % 4 == 3) text += "\n";
    }
    return text;
  };
  std::ofstream(out() / "long.abc") << tune(60);
  const auto song = ReadSongFile(import(out() / "long.abc", "LONG.KV1"));
  // Keyed by page and then staff. The maps are sorted, so the first entry is the first staff of
  // the song and the last entry lies on its last page.
  std::map<std::pair<int, int>, int> notes_of_staff;
  std::map<std::pair<int, int>, int> last_x;
  std::map<std::pair<int, int>, std::int16_t> last_glyph;
  for (const kv1::Record& r : song.records) {
    EXPECT_GE(r.staff, 1);
    EXPECT_LE(r.staff, 3);
    EXPECT_LE(r.x + 15, 640);
    notes_of_staff[{r.page, r.staff}] += kv1::IsNote(r.glyph);
    last_x[{r.page, r.staff}] = r.x;
    // Overwritten by each record in turn, so the staff's last record is what stays.
    last_glyph[{r.page, r.staff}] = r.glyph;
  }
  int notes = 0;
  for (const auto& [staff, count] : notes_of_staff) {
    notes += count;
    // Whole bars on every staff: each ends with its bar line.
    EXPECT_EQ(count % 4, 0) << staff.first << "/" << staff.second;
    EXPECT_EQ(last_glyph[staff], kv1::kBarLine) << staff.first << "/" << staff.second;
  }
  // 60 bars of four quarter notes, none lost or doubled where a staff breaks.
  EXPECT_EQ(notes, 240);
  const int staves = static_cast<int>(notes_of_staff.size());
  EXPECT_GT(staves, 5);
  // Rounds up, since the last page may be only partly filled: 7 staves give (7 + 2) / 3 = 3 pages.
  EXPECT_EQ(notes_of_staff.rbegin()->first.first, (staves + 2) / 3);  // three staves a page

  // Far too long: refused where page 26 would begin.
  std::ofstream(out() / "too_long.abc") << tune(2000);
  const std::string why = refusal(tune(2000));
  EXPECT_NE(why.find("past page 25"), std::string::npos) << why;
  const int bars_per_staff = notes_of_staff.begin()->second / 4;
  const int first_bar = 75 * bars_per_staff;  // the first bar of page 26
  const int line = 6 + first_bar / 4;
  const int column = 1 + (first_bar % 4) * 10;
  EXPECT_EQ(why.substr(0, why.find(": ")), std::to_string(line) + ":" + std::to_string(column));
}

TEST_F(Kv1AbcImportTest, WhatCannotBePlacedIsRefusedWithItsLineAndColumn) {
  const std::string head = "X:1\nT:Refused\nL:1/4\nK:C\n";
  struct Case {
    std::string body;
    std::string place;  // line:column
    std::string why;    // part of the reason
  };
  const Case cases[] = {
      {"C,,,, D", "5:1", "range"},
      {"c'' d", "5:1", "range"},
      {"f' e", "5:1", "ledger line"},
      {"C/16 D", "5:1", "no note of the player"},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(head + c.body + "\n");
    EXPECT_EQ(why.substr(0, why.find(": ")), c.place) << c.body << ": " << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.body << ": " << why;
  }
  // A refused field is placed at column 3, where its value starts after the letter and colon.
  EXPECT_EQ(refusal("X:1\nQ:1/4=5\nK:C\nC\n").substr(0, 4), "2:3:");
  // Without a K: field only the reason is checked, not the place.
  EXPECT_NE(refusal("X:1\nT:No key\n\nC D\n").find("K: field"), std::string::npos);
}

TEST_F(Kv1AbcImportTest, ANumberPastWhatKv1TakesIsRefusedAsWritten) {
  struct Case {
    std::string tune;
    std::string place;  // line:column
    std::string why;    // part of the reason, the number as written among it
  };
  const std::string key = "K:C\nC D E F\n";
  // Several numbers would pass if they were cut to 32 bits: 4294967297 would become 1, a good
  // beat, and 4294967299 would become 3, a triplet. The tempos 1e400 and 1e-400 lie outside what a
  // double holds, while inf, nan and 0x78 are forms that the C library's number parsing accepts,
  // 0x78 being 120. Sums and products count as a whole: 40+40 is 80 beats, over the limit of 64,
  // and /32/64 divides by 2048.
  const Case cases[] = {
      {"X:1\nM:1000000000/1\n" + key, "2:3", "a meter of 1000000000/1 is more than kv1 takes"},
      {"X:1\nM:4/99999999999999999999\n" + key, "2:3", "a meter of 4/99999999999999999999"},
      {"X:1\nM:65/4\n" + key, "2:3", "a meter of 65/4 is more than kv1 takes (at most 64 beats"},
      {"X:1\nM:40+40/8\n" + key, "2:3", "a meter of 40+40/8 is more"},
      {"X:1\nM:4/128\n" + key, "2:3", "a meter of 4/128 is more"},
      {"X:1\nM:-3/4\n" + key, "2:3", "a meter such as 4/4, 6/8, C or C| is wanted, not -3/4"},
      {"X:1\nM:3/4x\n" + key, "2:3", "not 3/4x"},
      {"X:1\nL:1/99999999999999999999\n" + key, "2:3",
       "a unit length of 1/99999999999999999999 is more than kv1 takes"},
      {"X:1\nL:1/512\n" + key, "2:3", "a unit length of 1/512 is more"},
      {"X:1\nL:2/1\n" + key, "2:3", "a unit length of 2/1 is more"},
      {"X:1\nL:1/0\n" + key, "2:3", "a unit length such as 1/8 is wanted, not 1/0"},
      {"X:1\nQ:1/4=1e308\n" + key, "2:3", "a tempo of 1/4=1e308 is out of the player's range"},
      {"X:1\nQ:1/4=1e400\n" + key, "2:3", "a tempo of 1/4=1e400 is out"},
      {"X:1\nQ:1/4=1e-400\n" + key, "2:3", "a tempo of 1/4=1e-400 is out"},
      {"X:1\nQ:1/4=99999999999999999999\n" + key, "2:3", "a tempo of 1/4=99999999999999999999"},
      {"X:1\nQ:1/4=1001\n" + key, "2:3", "a tempo of 1001 quarter notes a minute"},
      {"X:1\nQ:1/4=inf\n" + key, "2:3", "a tempo such as 1/4=120 is wanted, not 1/4=inf"},
      {"X:1\nQ:1/4=nan\n" + key, "2:3", "not 1/4=nan"},
      {"X:1\nQ:1/4=0x78\n" + key, "2:3", "not 1/4=0x78"},
      {"X:1\nQ:1/4=-120\n" + key, "2:3", "not 1/4=-120"},
      {"X:1\nQ:4294967297/4=120\n" + key, "2:3", "a tempo's beat of 4294967297/4 is more"},
      {"X:1\nQ:1/0=120\n" + key, "2:3", "one beat such as 1/4=120 is wanted, not 1/0=120"},
      {"X:1\nK:C\nC D1001\n", "3:4", "a length too long for any note: 1001 (at most 1000"},
      {"X:1\nK:C\nC4294967296\n", "3:2", "a length too long for any note: 4294967296"},
      {"X:1\nK:C\nz99999999999999999999\n", "3:2", "too long for any note: 99999999999999999999"},
      {"X:1\nK:C\nC/2048\n", "3:2", "a length too short for any note: /2048 (a unit divided by"},
      {"X:1\nK:C\nC3/0\n", "3:2", "a length too short for any note: 3/0"},
      {"X:1\nK:C\nC///////////\n", "3:2", "too short for any note: ///////////"},
      {"X:1\nK:C\nC/32/64\n", "3:2", "too short for any note: /32/64"},
      {"X:1\nK:C\nC0\n", "3:2", "a length of 0"},
      {"X:1\nK:C\n(32 C D\n", "3:1",
       "a tuplet of 2 to 9 notes such as (3 or (3:2:3 is wanted, not (32"},
      {"X:1\nK:C\n(4294967299 C D\n", "3:1", "not (4294967299"},
      {"X:1\nK:C\nC" + std::string(40, '\'') + "\n", "3:1", "range"},
      {"X:1\nK:C\nC" + std::string(40, ',') + "\n", "3:1", "range"},
      {"X:1\nK:C\nC>>>D\n", "3:2", "more than two marks"},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(c.tune);
    EXPECT_EQ(why.substr(0, why.find(": ")), c.place) << c.tune << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.tune << why;
  }
  // A number of a whole line is cut short in the message.
  const std::string why = refusal("X:1\nK:C\nC" + std::string(100000, '9') + "\n");
  // refusal() has already removed the file's path, so the limit applies to the place and the
  // message alone.
  EXPECT_LT(why.size(), 200u) << why;
}

TEST_F(Kv1AbcImportTest, TheLargestNumbersKv1TakesStillConvert) {
  struct Case {
    std::string tune;
    int tempo;
    std::size_t notes;
    int first_ticks;  // 0: not looked at
  };
  // Tempos are rounded before the limits apply: 1000.4 passes as 1000 though 1001 is refused, and
  // 19.5 passes as 20. Q:1/1=5 is five whole notes a minute, or 20 quarters. With a unit of 1/256,
  // C64 is a quarter, C1000/125 is 8 units or a thirty-second, and C512/16 is 32 units or an
  // eighth.
  const Case cases[] = {
      // 64000 beats of 1/256 are 1000 quarter notes a minute.
      {"X:1\nL:1/4\nQ:1/256=64000\nK:C\nC D E F\n", 1000, 4, 0},
      {"X:1\nL:1/4\nQ:1/4=1000.4\nK:C\nC D E F\n", 1000, 4, 0},
      {"X:1\nL:1/4\nQ:1/4=19.5\nK:C\nC D E F\n", 20, 4, 0},
      {"X:1\nM:64/64\nL:1/256\nK:C\nC64 C1000/125 C512/16\n", 120, 3, 145},
      {"X:1\nM:32+32/64\nL:256/256\nQ:1/1=5\nK:C\nC C/32 |\n", 20, 2, 0},
      {"X:1\nL:1/1\nK:C\nC1000/1000 C32/1024 C512/1024\n", 120, 3, 0},
      {"X:1\nL:1/32\nK:C\nC1000 |\n", 120, 32, 0},  // 31 whole notes and a quarter, tied
      // Leading zeros; Q: without a beat takes the unit's.
      {"X:0000000000000000000000001\nM:0004/0004\nL:001/0004\nQ:1.2e2\nK:C\nC0001 D\n", 120, 2,
       145},
      {"X:1\nM:2+3/8\nK:C\nC4 D\n", 120, 2, 145},  // below 3/4: a unit of 1/16
  };
  for (const Case& c : cases) {
    std::ofstream(out() / "edge.abc") << c.tune;
    // Run directly and not through import(), so output on the error stream does not fail a case.
    const auto run =
        RunKv1({"convert", (out() / "edge.abc").string(), (out() / "EDGE.KV1").string()}, out());
    ASSERT_EQ(run.exit_code, 0) << c.tune << run.err;
    const auto song = ReadSongFile(out() / "EDGE.KV1");
    EXPECT_EQ(song.head.tempo, c.tempo) << c.tune;
    const auto notes = NotesOf(song);
    EXPECT_EQ(notes.size(), c.notes) << c.tune;
    // A wrong count above does not end the test, so an empty list must not be indexed.
    if (c.first_ticks != 0 && !notes.empty()) {
      EXPECT_EQ(notes[0].ticks, c.first_ticks) << c.tune;
    }
    // The cases share one file name. With the old song gone, a run that writes nothing cannot pass
    // on the song of the case before.
    std::filesystem::remove(out() / "EDGE.KV1");
  }
}

}  // namespace
