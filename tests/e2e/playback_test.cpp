// Playing songs through the real program: FEATURES > OPEN and PLAY driven by
// key scripts, the notes read back from the device trace, the score from
// screenshots and the sound from the rendered audio.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "kv1/symbols.h"
#include "kv1/writer.h"
#include "peripherals/sound/sample_clock.h"
#include "sound/pitch_tables.h"
#include "support/audio_analysis.h"
#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

constexpr double kTick = 4096.0;

// Both start pauses ended by a key each, then the song opened with OPEN. The
// fast timer takes over when the BIOS's count in progress runs out, up to 16
// fast ticks after start-up set it; a person takes longer to reach PLAY.
constexpr const char* kOpenFirstSong =
    "key space\nwait 16\nkey space\nwait 1\nkey alt-f enter enter\nwait 1\n";
constexpr const char* kPlay = "key alt-f down down enter\n";

using testing_support::ReadTrace;
using testing_support::TraceLine;

// One sounded note as the device saw it: what was loaded (speaker divisor, or
// the FM 0xA0 and 0xB0 values) and when it started and stopped.
struct Note {
  unsigned low = 0;   // speaker divisor, or FM register 0xA0
  unsigned high = 0;  // FM register 0xB0; 0 on the speaker
  unsigned long long on = 0;
  unsigned long long off = 0;
  long ticks() const { return std::lround(static_cast<double>(off - on) / kTick); }
  // A countdown of n ticks set between two ticks runs out on the nth tick
  // after: more than n - 1 ticks and, with the note-off, hardly more than n.
  bool counted(long n) const {
    return off - on > static_cast<unsigned long long>((n - 1) * kTick) &&
           off - on < static_cast<unsigned long long>(n * kTick + kTick / 8);
  }
};

// A gate opened again with no new divisor (the step loops of the speaker
// driver) belongs to the note already sounding.
std::vector<Note> SpeakerNotes(const std::vector<TraceLine>& trace) {
  std::vector<Note> notes;
  unsigned latch[2] = {0, 0};
  int next_byte = 0;
  bool loaded = false;
  bool open = false;
  for (const TraceLine& l : trace) {
    if (l.kind != "out") continue;
    if (l.a == 0x43 && l.b == 0xB6) next_byte = 0;
    if (l.a == 0x42) {
      latch[next_byte++ & 1] = l.b;
      loaded = true;
    }
    if (l.a != 0x61) continue;
    const bool now_open = (l.b & 3) == 3;
    if (now_open && !open && (loaded || notes.empty())) {
      notes.push_back({latch[0] | latch[1] << 8, 0, l.t, 0});
      loaded = false;
    }
    if (!now_open && open) notes.back().off = l.t;
    open = now_open;
  }
  return notes;
}

std::vector<Note> FmNotes(const std::vector<TraceLine>& trace) {
  std::vector<Note> notes;
  unsigned a0 = 0;
  bool on = false;
  for (const TraceLine& l : trace) {
    if (l.kind != "fm") continue;
    if (l.a == 0xA0) a0 = l.b;
    if (l.a != 0xB0) continue;
    const bool key_on = (l.b & 0x20) != 0;
    if (key_on && !on) notes.push_back({a0, l.b, l.t, 0});
    if (!key_on && on) notes.back().off = l.t;
    on = key_on;
  }
  return notes;
}

// What a note of PitchIndex p loads on the device.
Note Expected(int device, int pitch) {
  if (device == 1) return {PitDivisorTable[pitch], 0, 0, 0};
  return {FmFnumLowTable[pitch], FmKeyBlockTable[pitch], 0, 0};
}

std::string Describe(const std::vector<Note>& notes) {
  std::string s = std::to_string(notes.size()) + " notes: ";
  for (std::size_t i = 0; i < notes.size() && i < 40; ++i) {
    const Note& n = notes[i];
    s += '(';
    s += std::to_string(n.low);
    s += '/';
    s += std::to_string(n.high);
    s += ' ';
    s += std::to_string(n.ticks());
    s += ") ";
  }
  return s;
}

// Elements of a built song.
kv1::Record Element(int page, int staff, int x, int glyph, int pitch, int ticks, int group = 0) {
  kv1::Record r;
  r.page = static_cast<std::int16_t>(page);
  r.staff = static_cast<std::int16_t>(staff);
  r.x = static_cast<std::int16_t>(x);
  // Each page's notes stand at a height of their own, so pages differ.
  r.y = static_cast<std::int16_t>(55 + 140 * (staff - 1) - 30 + 5 * page);
  r.glyph = static_cast<std::int16_t>(glyph);
  r.group = static_cast<std::int16_t>(group);
  r.tempo = 100;
  r.pitch = static_cast<std::int16_t>(pitch);
  r.ticks = static_cast<std::int16_t>(ticks);
  return r;
}

constexpr int kQuarter = 53;
constexpr int kQuarterRest = 73;

// Staves of 20-tick notes, each of page 1 staff 3 and page 2 staff 1 with one
// of 200 ticks in the middle; the song starts playing at tick 0 and:
//   p1 s1, s2   0 - 80     p1 s3   80 - 320 (the long note 100 - 300)
//   p2 s1   320 - 560 (the long note 340 - 540)   p2 s2, s3   560 - 640
kv1::Song TwoPageSong() {
  kv1::Song song;
  const auto staff = [&](int page, int number, std::vector<int> lengths) {
    int x = 100;
    for (const int ticks : lengths) {
      song.records.push_back(Element(page, number, x, kQuarter, 20 + page * 3 + number, ticks));
      x += 40;
    }
  };
  staff(1, 1, {20, 20});
  staff(1, 2, {20, 20});
  staff(1, 3, {20, 200, 20});
  staff(2, 1, {20, 200, 20});
  staff(2, 2, {20, 20});
  staff(2, 3, {20, 20});
  song.lyrics = {"one", "two", "three", "four", "five", "six"};
  return song;
}

class PlaybackTest : public ::testing::Test {
 protected:
  PlaybackTest() { FillPitchTables(); }

  // Installs the program with its own sounder.txt ("" for none) and songs.
  void install(const std::string& sounder, const std::map<std::string, kv1::Song>& songs) {
    binary_ = testing_support::InstallProgramCopy(prog());
    if (!sounder.empty()) std::ofstream(prog() / "sounder.txt") << sounder;
    for (const auto& [name, song] : songs) kv1::WriteBytes(prog() / name, kv1::SongFileBytes(song));
  }

  ProgramRun run(const std::string& script, std::vector<std::string> args = {},
                 std::map<std::string, std::string> env = {}) {
    ProgramOptions options;
    options.binary = binary_;
    options.working_directory = dir_.path();
    options.script = script;
    options.args = std::move(args);
    options.env = std::move(env);
    options.env["KIVOPLAY_TRACE"] = trace_path().string();
    return testing_support::RunProgram(options);
  }

  std::filesystem::path prog() const { return dir_.path() / "prog"; }
  std::filesystem::path trace_path() const { return dir_.path() / "trace.txt"; }
  std::vector<TraceLine> trace() const { return ReadTrace(trace_path()); }
  std::string shot(const std::string& name) const {
    return "shot " + (dir_.path() / (name + ".png")).string() + "\n";
  }
  std::vector<std::uint8_t> screen(const std::string& name) const {
    const auto image = host::ReadIndexedPng(dir_.path() / (name + ".png"));
    EXPECT_TRUE(image) << name;
    return image ? image->indices : std::vector<std::uint8_t>{};
  }
  // Rows y1 to y2 of a screen.
  static std::vector<std::uint8_t> Rows(const std::vector<std::uint8_t>& s, int y1, int y2) {
    if (s.size() < 640u * 480u) return {};
    return {s.begin() + y1 * 640, s.begin() + (y2 + 1) * 640};
  }

  TempDir dir_;
  std::filesystem::path binary_;
};

// A rest to start, so every later element begins on a tick, then a plain note,
// a tie with a rest inside it, a triplet, groups 1, 1, 0, a 0-tick note and a
// last note.
kv1::Song TimingSong() {
  kv1::Song song;
  int x = 100;
  const auto add = [&](int glyph, int pitch, int ticks, int group = 0) {
    song.records.push_back(Element(1, 1, x, glyph, pitch, ticks, group));
    x += 20;
  };
  add(kQuarterRest, 0, 30);
  add(kQuarter, 38, 10);
  add(kQuarter, 20, 10, 1);
  add(kQuarterRest, 0, 50);
  add(kQuarter, 30, 20, 2);
  add(kQuarter, 40, 12, 1);
  add(kQuarter, 41, 12, 3);
  add(kQuarter, 42, 12, 3);
  add(kQuarter, 44, 5, 1);
  add(kQuarter, 45, 7, 1);
  add(kQuarter, 46, 9, 0);
  add(kQuarter, 47, 0);
  add(kQuarter, 48, 10);
  return song;
}

TEST_F(PlaybackTest, NotesTiesAndTripletsSoundForTheirLengthsOnSpeakerAndFm) {
  // (pitch, ticks sounded)
  const std::vector<std::pair<int, long>> expected = {
      {38, 9}, {30, 29}, {40, 11}, {41, 11}, {42, 11}, {44, 11}, {45, 6}, {46, 8}, {47, 0}, {48, 9},
  };
  for (const int device : {1, 2}) {
    SCOPED_TRACE("device " + std::to_string(device));
    install(std::to_string(device), {{"TIMING.KV1", TimingSong()}});
    const ProgramRun r = run(std::string(kOpenFirstSong) + kPlay + "wait 1200\nkey esc y\n");
    EXPECT_EQ(r.exit_code, 0);
    const auto all = trace();
    const std::vector<Note> notes = device == 1 ? SpeakerNotes(all) : FmNotes(all);
    ASSERT_EQ(notes.size(), expected.size()) << Describe(notes);
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const Note want = Expected(device, expected[i].first);
      EXPECT_EQ(notes[i].low, want.low) << "note " << i;
      EXPECT_EQ(notes[i].high, want.high) << "note " << i;
      long ticks = expected[i].second;
      // The 0-tick note leaves the countdown at 65535, so on the speaker its
      // note-off runs the gate step loop for its 20 ticks.
      if (device == 1 && expected[i].first == 47) ticks = 20;
      EXPECT_EQ(notes[i].ticks(), ticks) << "note " << i;
      // A note-off closes every note, on its own tick.
      EXPECT_GT(notes[i].off, 0u) << "note " << i;
    }
    // The rest inside the tie is passed over: the tie is followed at once.
    EXPECT_LT(notes[2].on - notes[1].off, 2 * kTick);
  }
}

// The timer tick each note starts on, counted from the first note's tick.
std::vector<long> StartTicks(const std::vector<Note>& notes, const std::vector<TraceLine>& trace) {
  unsigned long long grid = 0;
  for (const TraceLine& l : trace) {
    if (l.kind == "out" && l.a == 0x20 && l.b == 0x20) {
      grid = l.t;
      break;
    }
  }
  const auto tick = static_cast<unsigned long long>(kTick);
  std::vector<long> ticks;
  for (const Note& n : notes) {
    ticks.push_back(static_cast<long>((n.on - grid) / tick) -
                    static_cast<long>((notes.front().on - grid) / tick));
  }
  return ticks;
}

// The song of a file with only its notes and rests.
kv1::Song NotesAndRestsOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  kv1::Song song;
  bool head = true;
  for (char r[kv1::kRecordBytes]; file.read(r, sizeof r);) {
    std::int16_t w[11];
    for (int i = 0; i < 11; ++i) {
      w[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(r[2 * i]) |
                                       static_cast<std::uint8_t>(r[2 * i + 1]) << 8);
    }
    if (head) {
      head = false;
      continue;
    }
    if (w[0] > 25) break;
    if (w[4] < 50 || w[4] > 76) continue;
    song.records.push_back({w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10]});
  }
  return song;
}

TEST_F(PlaybackTest, SymbolsThatSoundNothingTakeNoTicks) {
  // Four 10-tick notes sound 9 ticks each, one straight after the other,
  // whatever stands between them.
  struct Variant {
    const char* name;
    std::vector<int> between;  // symbol codes before each later note
    bool own_staves;           // each note on a staff of its own, opened by clef, key and 77
  };
  const Variant variants[] = {
      {"nothing", {}, false},
      {"five bar lines", {26, 26, 26, 26, 26}, false},
      {"accidentals, blanks and the pointer", {81, 82, 83, 4, 98, 99, 77}, false},
      {"a bar line and a new staff", {26}, true},
      {"codes that draw nothing", {5, 30, 47, 90, 200}, false},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    kv1::Song song;
    for (int note = 0; note < 4; ++note) {
      const int staff = v.own_staves ? note % 3 + 1 : 1;
      const int page = v.own_staves ? note / 3 + 1 : 1;
      const int x = v.own_staves ? 100 : 100 + 120 * note;
      if (note > 0) {
        // The symbols close the previous staff, or stand before the note.
        const int prev_staff = v.own_staves ? (note - 1) % 3 + 1 : staff;
        const int prev_page = v.own_staves ? (note - 1) / 3 + 1 : page;
        int sx = v.own_staves ? 500 : x - 100;
        for (const int code : v.between) {
          song.records.push_back(Element(prev_page, prev_staff, sx, code, 0, 0));
          sx += 10;
        }
      }
      if (v.own_staves) {
        song.records.push_back(Element(page, staff, 0, 1, 0, 0));
        song.records.push_back(Element(page, staff, 38, 14, 0, 0));
        song.records.push_back(Element(page, staff, 80, 77, 0, 0));
      }
      song.records.push_back(Element(page, staff, x, kQuarter, 30 + note, 10));
    }
    install("1", {{"SYMBOLS.KV1", song}});
    run(std::string(kOpenFirstSong) + kPlay + "wait 1000\nkey esc y\n");
    const auto all = trace();
    const std::vector<Note> notes = SpeakerNotes(all);
    ASSERT_EQ(notes.size(), 4u) << Describe(notes);
    EXPECT_EQ(StartTicks(notes, all), (std::vector<long>{0, 9, 18, 27}));
  }
}

TEST_F(PlaybackTest, RainsongsNotesStartOnTheSameTicksWithoutItsOtherSymbols) {
  const auto source = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs" / "RAINSONG.KV1";
  std::vector<long> starts[2];
  for (const int stripped : {0, 1}) {
    install("1", {});
    if (stripped) {
      kv1::WriteBytes(prog() / "RAINSONG.KV1", kv1::SongFileBytes(NotesAndRestsOf(source)));
    } else {
      std::filesystem::copy_file(source, prog() / "RAINSONG.KV1");
    }
    // The song chooser lists the song first; the whole song lasts about
    // 41,000 ticks.
    run(std::string(kOpenFirstSong) + kPlay + "wait 45000\nkey esc y\n");
    const auto all = trace();
    starts[stripped] = StartTicks(SpeakerNotes(all), all);
  }
  ASSERT_GT(starts[0].size(), 100u);
  EXPECT_EQ(starts[0], starts[1]);
}

TEST_F(PlaybackTest, ScoreTurnsAStaffAtATimeDuringTheLongestElements) {
  install("1", {{"TWOPAGES.KV1", TwoPageSong()}});
  const ProgramRun r =
      run(std::string(kOpenFirstSong) + shot("page1") + "key pgdn\nwait 1\n" + shot("page2") +
          "key pgup\nwait 1\n" + kPlay + "wait 60\n" + shot("t60") + "wait 140\n" + shot("t200") +
          "wait 125\n" + shot("t325") + "wait 115\n" + shot("t440") + "wait 560\n" + shot("t1000") +
          "wait 600\n" + shot("t1600") + "key esc y\n");
  EXPECT_EQ(r.exit_code, 0);
  const auto page1 = screen("page1");
  const auto page2 = screen("page2");
  ASSERT_NE(Rows(page1, 0, 154), Rows(page2, 0, 154));
  ASSERT_NE(Rows(page1, 155, 479), Rows(page2, 155, 479));
  // Page 1 stays while its first two staves play.
  EXPECT_EQ(screen("t60"), page1);
  // During page 1's staff 3 the top band shows page 2 staff 1 with its heading.
  const auto t200 = screen("t200");
  EXPECT_EQ(Rows(t200, 0, 154), Rows(page2, 0, 154));
  EXPECT_EQ(Rows(t200, 155, 479), Rows(page1, 155, 479));
  // The first note of page 2 staff 1 is not its longest: nothing changes yet.
  EXPECT_EQ(screen("t325"), t200);
  // During the longest element of page 2 staff 1, bands 2 and 3 follow.
  EXPECT_EQ(screen("t440"), page2);
  // The pause after the song leaves the screen as it is; then page 1 again.
  EXPECT_EQ(screen("t1000"), page2);
  EXPECT_EQ(screen("t1600"), page1);
  EXPECT_EQ(SpeakerNotes(trace()).size(), 14u);
}

TEST_F(PlaybackTest, TheColonFlagKeepsPageOneOnTheScreen) {
  install("1", {{"TWOPAGES.KV1", TwoPageSong()}});
  run(std::string(kOpenFirstSong) + shot("page1") + kPlay + "wait 200\n" + shot("t200") +
          "wait 240\n" + shot("t440") + "wait 1200\n" + shot("end") + "key esc y\n",
      {":"});
  const auto page1 = screen("page1");
  EXPECT_EQ(screen("t200"), page1);
  EXPECT_EQ(screen("t440"), page1);
  EXPECT_EQ(screen("end"), page1);
  EXPECT_EQ(SpeakerNotes(trace()).size(), 14u);
}

TEST_F(PlaybackTest, WithoutSounderTxtTheSongRunsSilentlyATickAnElement) {
  install("", {{"TWOPAGES.KV1", TwoPageSong()}});
  // 14 elements of about one tick each, then the 900-tick pause: at 300 the
  // pause runs with every staff turned; at 950 page 1 is back. Timed by the
  // stored lengths, 300 would still be in page 1's staff 3.
  run(std::string(kOpenFirstSong) + shot("page1") + "key pgdn\nwait 1\n" + shot("page2") +
      "key pgup\nwait 1\n" + kPlay + "wait 300\n" + shot("t300") + "wait 650\n" + shot("t950") +
      "key esc y\n");
  EXPECT_EQ(screen("t300"), screen("page2"));
  EXPECT_EQ(screen("t950"), screen("page1"));
  for (const TraceLine& l : trace()) {
    EXPECT_NE(l.kind, "fm");
    if (l.kind == "out") {
      EXPECT_NE(l.a, 0x42u);
      EXPECT_NE(l.a, 0x61u);
    }
  }
}

// Symbols that sound nothing are passed over at the cost of the look at the
// keyboard each gets (4 PIT cycles), however many stand in a row.
TEST_F(PlaybackTest, ARunOfSilentSymbolsCostsOnlyItsLooksAtTheKeyboard) {
  for (const int bars : {300, 1000, 5000}) {
    SCOPED_TRACE(std::to_string(bars) + " bar lines");
    kv1::Song song;
    song.records.push_back(Element(1, 1, 100, kQuarter, 40, 10));
    // One symbol to a place: 640 to a staff, on the pages after the first.
    for (int i = 0; i < bars; ++i) {
      song.records.push_back(Element(2 + i / 1920, 1 + i / 640 % 3, i % 640, kv1::kBarLine, 0, 0));
    }
    song.records.push_back(Element(25, 3, 600, kQuarter, 41, 10));
    install("1", {{"BARS.KV1", song}});
    run(std::string(kOpenFirstSong) + kPlay + "wait 1200\nkey esc y\n");
    const std::vector<Note> notes = SpeakerNotes(trace());
    ASSERT_EQ(notes.size(), 2u) << Describe(notes);
    EXPECT_TRUE(notes[0].counted(9));
    EXPECT_TRUE(notes[1].counted(9));
    const unsigned long long gap = notes[1].on - notes[0].off;
    const unsigned long long looks = 4ull * static_cast<unsigned long long>(bars);
    EXPECT_GE(gap, looks);
    // The note-off and note-on around them take a few bus cycles more.
    EXPECT_LT(gap, looks + 100) << gap << " cycles";
  }
}

TEST_F(PlaybackTest, EscapeDuringANoteCutsItAndRunsThePause) {
  install("1", {{"TWOPAGES.KV1", TwoPageSong()}});
  // Escape in the long note of page 1 staff 3 (100 - 300), after the top band
  // turned; the pause keeps that screen for 900 ticks, then page 1 returns.
  run(std::string(kOpenFirstSong) + shot("page1") + "key pgdn\nwait 1\n" + shot("page2") +
      "key pgup\nwait 1\n" + kPlay + "wait 200\nkey esc\nwait 850\n" + shot("paused") +
      "wait 100\n" + shot("after") + "key esc y\n");
  const std::vector<Note> notes = SpeakerNotes(trace());
  ASSERT_EQ(notes.size(), 6u) << Describe(notes);
  EXPECT_EQ(notes[4].ticks(), 19);
  EXPECT_NEAR(notes[5].ticks(), 100, 8);
  EXPECT_GT(notes[5].off, 0u);
  const auto paused = screen("paused");
  EXPECT_EQ(Rows(paused, 0, 154), Rows(screen("page2"), 0, 154));
  EXPECT_EQ(Rows(paused, 155, 479), Rows(screen("page1"), 155, 479));
  EXPECT_EQ(screen("after"), screen("page1"));
}

TEST_F(PlaybackTest, AnEscapeWaitingAsTheSongStartsIsReadBeforeTheFirstElement) {
  install("1", {{"TWOPAGES.KV1", TwoPageSong()}});
  // The walk starts on the head sentinel, whose turn of the loop reads the
  // key: nothing sounds, and after the pause page 1 is shown again.
  run(std::string(kOpenFirstSong) + shot("page1") + "key alt-f down down enter esc\nwait 1000\n" +
      shot("end") + "key esc y\n");
  EXPECT_TRUE(SpeakerNotes(trace()).empty());
  EXPECT_EQ(screen("end"), screen("page1"));
}

TEST_F(PlaybackTest, EscapeInsideATripletCutsOnlyThatNote) {
  kv1::Song song;
  song.records = {Element(1, 1, 100, kQuarter, 40, 60, 1), Element(1, 1, 120, kQuarter, 41, 60, 3),
                  Element(1, 1, 140, kQuarter, 42, 60, 3), Element(1, 1, 160, kQuarter, 43, 30)};
  for (const int cut : {0, 1}) {
    SCOPED_TRACE("Escape in triplet note " + std::to_string(cut + 1));
    install("1", {{"TRIPLET.KV1", song}});
    run(std::string(kOpenFirstSong) + kPlay + "wait " + std::to_string(20 + 60 * cut) +
        "\nkey esc\nwait 1200\nkey esc y\n");
    const std::vector<Note> notes = SpeakerNotes(trace());
    ASSERT_EQ(notes.size(), 3u) << Describe(notes);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(notes[i].low, PitDivisorTable[40 + i]);
      if (i == cut) {
        EXPECT_NEAR(notes[i].ticks(), 20, 3);
      } else {
        EXPECT_TRUE(notes[i].counted(59)) << (notes[i].off - notes[i].on) << " cycles";
      }
    }
  }
}

TEST_F(PlaybackTest, PlayManyPlaysTheTickedSongsInTurnUntilEscape) {
  kv1::Song low;
  low.records = {Element(1, 1, 100, kQuarter, 10, 40), Element(1, 1, 140, kQuarter, 11, 40)};
  kv1::Song high;
  high.records = {Element(1, 1, 100, kQuarter, 50, 40), Element(1, 1, 140, kQuarter, 51, 40)};
  kv1::Song skipped;
  skipped.records = {Element(1, 1, 100, kQuarter, 30, 20), Element(1, 1, 140, kQuarter, 31, 20)};
  install("1", {{"A.KV1", low}, {"B.KV1", skipped}, {"C.KV1", high}});
  // Tick A and C; each play lasts about 80 ticks and the 900-tick pause.
  // Escape lands in the first note of the fifth play.
  run(std::string("key space\nwait 2\nkey space\nwait 1\n") +
      "key alt-f down down down enter\nkey space down down space enter\nwait 3935\nkey esc\n"
      "wait 1000\nkey esc y\n");
  const std::vector<Note> notes = SpeakerNotes(trace());
  std::vector<unsigned> divisors;
  for (const Note& n : notes) divisors.push_back(n.low);
  const std::vector<unsigned> expected = {
      PitDivisorTable[10], PitDivisorTable[11], PitDivisorTable[50],
      PitDivisorTable[51], PitDivisorTable[10], PitDivisorTable[11],
      PitDivisorTable[50], PitDivisorTable[51], PitDivisorTable[10]};
  EXPECT_EQ(divisors, expected) << Describe(notes);
  if (!notes.empty()) {
    EXPECT_LT(notes.back().ticks(), 39);
  }
}

}  // namespace

namespace {

// The sample song of songs/ rendered by the program itself, measured from the
// audio it wrote.
class SampleSongAudioTest : public PlaybackTest {
 protected:
  // Notes of the whole song on a device, the audio and the tick times.
  void render(int device) {
    install(std::to_string(device), {});
    std::filesystem::copy_file(std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs" / "MELODY.KV1",
                               prog() / "MELODY.KV1");
    const auto wav = dir_.path() / "melody.wav";
    run(std::string(kOpenFirstSong) + kPlay + "wait 6000\nkey esc y\n", {},
        {{"KIVOPLAY_AUDIO", "wav:" + wav.string()}});
    const auto all = trace();
    notes_ = device == 1 ? SpeakerNotes(all) : FmNotes(all);
    for (const TraceLine& l : all) {
      if (l.kind == "out" && l.a == 0x20 && l.b == 0x20) ticks_.push_back(l.t);
    }
    audio_ = audio_test::ReadMono(wav, &rate_);
    // Every note sounds its stored length less one. The song starts when PLAY
    // is chosen, part of the way into a tick, so its first note, which ends
    // on the tick its countdown runs out, may sound up to a tick less.
    std::ifstream file(prog() / "MELODY.KV1", std::ios::binary);
    std::vector<long> stored;
    for (char r[kv1::kRecordBytes]; file.read(r, sizeof r);) {
      const auto word = [&](int i) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(r[2 * i]) |
                                         static_cast<std::uint8_t>(r[2 * i + 1]) << 8);
      };
      if (word(0) > 25) break;
      if (word(4) >= 50 && word(4) <= 61) stored.push_back(word(10) - 1);
    }
    std::vector<long> sounded;
    for (const Note& n : notes_) sounded.push_back(n.ticks());
    if (!sounded.empty() && !stored.empty()) {
      EXPECT_GE(stored[0] - sounded[0], 0);
      EXPECT_LE(stored[0] - sounded[0], 1);
      sounded[0] = stored[0];
    }
    EXPECT_EQ(sounded, stored);
  }
  // The timer tick a note started on.
  // (The ticks passed on to the BIOS handler leave no end-of-interrupt in the
  // trace, so the grid is taken from the first.)
  unsigned long long tick_of(const Note& n) const {
    const auto first = ticks_.at(0);
    const auto step = static_cast<unsigned long long>(kTick);
    return first + (n.on - first) / step * step;
  }
  double sample_of(unsigned long long t) const {
    return static_cast<double>(t) * rate_ / static_cast<double>(pc::kPitInputHz);
  }
  std::size_t at(double seconds_or_sample) const {
    return static_cast<std::size_t>(seconds_or_sample);
  }

  std::vector<Note> notes_;
  std::vector<unsigned long long> ticks_;
  std::vector<float> audio_;
  int rate_ = 0;
};

constexpr std::size_t kMelodyNotes = 25;

TEST_F(SampleSongAudioTest, SpeakerNotesStartOnTheirTickAtTheirDivisorsPitch) {
  render(1);
  ASSERT_EQ(rate_, 48000);
  ASSERT_EQ(notes_.size(), kMelodyNotes) << Describe(notes_);
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const Note& n = notes_[i];
    SCOPED_TRACE("note " + std::to_string(i) + " divisor " + std::to_string(n.low));
    // After the first, every note starts on its tick, once the note-off
    // before it, the symbols passed over and its own port writes have taken
    // their few microseconds.
    if (i > 0) {
      EXPECT_LT(sample_of(n.on) - sample_of(tick_of(n)), 2.0);
    }
    // The tone starts high: its first fall comes half a period after the
    // gate opens, wherever the previous note left the speaker.
    const double fall = sample_of(n.on + (n.low + 1) / 2);
    const auto mean = [&](std::size_t from, std::size_t to) {
      double sum = 0;
      for (std::size_t k = from; k <= to; ++k) sum += audio_[k];
      return sum / static_cast<double>(to - from + 1);
    };
    // Halfway between the levels on either side of the fall (the output is
    // filtered for DC, so the levels of a low note drift).
    const auto f = at(fall);
    const double mid = (mean(f - 10, f - 7) + mean(f + 7, f + 10)) / 2;
    double crossing = -1;
    for (std::size_t k = f - 3; k < f + 3; ++k) {
      if (audio_[k] >= mid && audio_[k + 1] < mid) {
        crossing = static_cast<double>(k) + (audio_[k] - mid) / (audio_[k] - audio_[k + 1]);
      }
    }
    EXPECT_NEAR(crossing, fall, 1.0);
    const double expected_hz = 1193180.0 / n.low;
    const double hz =
        audio_test::MeasureHz(audio_, at(sample_of(n.on) + 0.005 * rate_),
                              at(sample_of(n.off) - 0.002 * rate_), expected_hz, rate_);
    EXPECT_NEAR(audio_test::Cents(hz, expected_hz), 0.0, 3.0);
  }
}

TEST_F(SampleSongAudioTest, FmNotesStartOnTheirTickAtTheirFnumberAndBlockPitch) {
  render(2);
  ASSERT_EQ(rate_, 48000);
  ASSERT_EQ(notes_.size(), kMelodyNotes) << Describe(notes_);
  constexpr float kAudible = 20.0f / 32768.0f;
  int from_silence = 0;
  for (std::size_t i = 0; i < notes_.size(); ++i) {
    const Note& n = notes_[i];
    SCOPED_TRACE("note " + std::to_string(i));
    // The key-on write follows its tick by the status reads of three
    // FmWrite calls: the last note's key-off, then this note's two registers.
    if (i > 0) {
      EXPECT_LT(sample_of(n.on) - sample_of(tick_of(n)), 6.0);
    }
    const unsigned fnum = n.low | ((n.high & 3u) << 8);
    const unsigned block = (n.high >> 2) & 7u;
    const double expected_hz = fnum * 49716.0 / std::pow(2.0, 20 - block);
    // After a rest the release has died away: the note is silent up to the
    // sample of its key-on and sounds within the chip's attack.
    if (i == 0 || n.on - notes_[i - 1].off > 100 * kTick) {
      ++from_silence;
      std::size_t k = at(sample_of(n.on)) - 200;
      while (k < audio_.size() && std::abs(audio_[k]) < kAudible) ++k;
      EXPECT_GE(static_cast<double>(k), sample_of(n.on) - 1.0);
      EXPECT_LE(static_cast<double>(k), sample_of(n.on) + 0.003 * rate_);
    }
    const double hz =
        audio_test::MeasureHz(audio_, at(sample_of(n.on) + 0.01 * rate_),
                              at(sample_of(n.off) - 0.002 * rate_), expected_hz, rate_);
    EXPECT_NEAR(audio_test::Cents(hz, expected_hz), 0.0, 5.0);
  }
  EXPECT_GE(from_silence, 3);
}

}  // namespace
