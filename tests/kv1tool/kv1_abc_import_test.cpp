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

std::filesystem::path Tune(const std::string& name) {
  return std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "tests" / "kv1tool" / "tunes" / name;
}

struct Sounded {
  int key = 0;
  int ticks = 0;
  int group = 0;
};

std::vector<Sounded> NotesOf(const testing_support::SongFile& song) {
  std::vector<Sounded> notes;
  for (const kv1::Record& r : song.records) {
    if (kv1::IsNote(r.glyph)) notes.push_back({r.pitch + 31, r.ticks, r.group});
  }
  return notes;
}

class Kv1AbcImportTest : public testing_support::InstalledProgramTest {
 protected:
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
    EXPECT_EQ(run.exit_code, 1) << text;
    EXPECT_FALSE(std::filesystem::exists(out() / "REFUSED.KV1")) << text;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const std::string prefix = "kv1: " + abc.string() + ":";
    EXPECT_EQ(run.err.rfind(prefix, 0), 0u) << run.err;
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
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].key, want[i].key) << i;
    EXPECT_EQ(got[i].ticks, want[i].ticks) << i;
    EXPECT_EQ(got[i].group, want[i].group) << i;
  }
  int sharps = 0, flats = 0, naturals = 0, bars = 0, rests = 0, openers = 0;
  for (const kv1::Record& r : song.records) {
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
    if (r.x == 38) {
      EXPECT_EQ(r.glyph, kv1::kTrebleKeySignature + 1);
    }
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
  std::filesystem::copy_file(song_path, prog() / "CONSTRUC.KV1");
  const auto player = run(std::string(testing_support::kPastStartPauses) +
                          testing_support::kOpenFirstSong + shot("player") + "key esc y\n");
  ASSERT_EQ(player.exit_code, 0) << player.err;
  const auto pages = RunKv1(
      {"convert", (prog() / "CONSTRUC.KV1").string(), (out() / "tool-%d.png").string()}, out());
  ASSERT_EQ(pages.exit_code, 0) << pages.err;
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
  const std::vector<Heard> heard = {
      {65, 1},       {69, 1},           {72, 1},    {73, 1},    {71, 1},       {75, 1},
      {86, 1},       {60, 1},           {55, 1},    {69, 0.25}, {70, 0.25},    {72, 0.5},
      {74, 0.75},    {76, 0.25},        {77, 0.25}, {79, 0.75}, {72, 1.0 / 3}, {74, 1.0 / 3},
      {76, 1.0 / 3}, {77, 2 + 1 + 0.5}, {69, 0.75}, {70, 0.25}, {72, 0.5},     {72, 6}};
  ASSERT_EQ(midi->notes.size(), heard.size());
  for (std::size_t i = 0; i < heard.size(); ++i) {
    EXPECT_EQ(midi->notes[i].key, heard[i].key) << i;
    if (i + 1 == heard.size()) break;
    const double beats =
        static_cast<double>(midi->notes[i + 1].on_pulses - midi->notes[i].on_pulses) /
        midi->pulses_per_quarter;
    EXPECT_NEAR(beats, heard[i].beats, 0.03) << i;
  }
}

TEST_F(Kv1AbcImportTest, ABassTuneTakesItsClefKeyAndTempo) {
  const auto song = ReadSongFile(import(Tune("bass_in_d.abc"), "LOWROAD.KV1"));
  // Q:1/8=160 is 80 quarter notes a minute: a quarter note of 218 ticks.
  // In 2/4 the unit length is a sixteenth, so D,2 is an eighth.
  EXPECT_EQ(song.head.tempo, 80);
  const std::vector<Sounded> notes = NotesOf(song);
  ASSERT_EQ(notes.size(), 6u);
  const int keys[] = {50, 53, 57, 58, 57, 62};
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i].key, keys[i]) << i;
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
      text += bar % 2 == 0 ? "C D E F | " : "G A B c | ";
      if (bar % 4 == 3) text += "\n";
    }
    return text;
  };
  std::ofstream(out() / "long.abc") << tune(60);
  const auto song = ReadSongFile(import(out() / "long.abc", "LONG.KV1"));
  std::map<std::pair<int, int>, int> notes_of_staff;
  std::map<std::pair<int, int>, int> last_x;
  std::map<std::pair<int, int>, std::int16_t> last_glyph;
  for (const kv1::Record& r : song.records) {
    EXPECT_GE(r.staff, 1);
    EXPECT_LE(r.staff, 3);
    EXPECT_LE(r.x + 15, 640);
    notes_of_staff[{r.page, r.staff}] += kv1::IsNote(r.glyph);
    last_x[{r.page, r.staff}] = r.x;
    last_glyph[{r.page, r.staff}] = r.glyph;
  }
  int notes = 0;
  for (const auto& [staff, count] : notes_of_staff) {
    notes += count;
    // Whole bars on every staff: each ends with its bar line.
    EXPECT_EQ(count % 4, 0) << staff.first << "/" << staff.second;
    EXPECT_EQ(last_glyph[staff], kv1::kBarLine) << staff.first << "/" << staff.second;
  }
  EXPECT_EQ(notes, 240);
  const int staves = static_cast<int>(notes_of_staff.size());
  EXPECT_GT(staves, 5);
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
      {"C D [CE] F", "5:5", "chords"},
      {"|: C D E F :|", "5:1", "repeats"},
      {"C ^^D E", "5:3", "double sharps"},
      {"C,,,, D", "5:1", "range"},
      {"c'' d", "5:1", "range"},
      {"f' e", "5:1", "ledger line"},
      {"(3C D2 E", "5:5", "different lengths"},
      {"C- D", "5:2", "one pitch"},
      {"\"Am\" C", "5:1", "chord symbols"},
      {"C/16 D", "5:1", "no note of the player"},
      {"C x D", "5:3", "invisible"},
      {"C D\nw: one two three", "6:12", "more syllables"},
      {"C (D E)", "5:3", "slurs"},
      {"C\n\nX:2\nK:C\nD", "7:1", "one tune a file"},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(head + c.body + "\n");
    EXPECT_EQ(why.substr(0, why.find(": ")), c.place) << c.body << ": " << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.body << ": " << why;
  }
  EXPECT_EQ(refusal("X:1\nQ:1/4=5\nK:C\nC\n").substr(0, 4), "2:3:");
  EXPECT_NE(refusal("X:1\nT:No key\n\nC D\n").find("K: field"), std::string::npos);
}

}  // namespace
