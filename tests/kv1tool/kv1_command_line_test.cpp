// The kv1 command line: what it takes, what it refuses, and kv1 info.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kv1/writer.h"
#include "support/kv1_tool.h"
#include "support/program_run.h"

namespace {

using testing_support::RunKv1;
using testing_support::SampleSong;

// Counts newline characters, so an unterminated last line is not counted: "a\nb" gives 1 and an
// empty text 0. A result of 1 therefore also holds the message to ending its line.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Runs each bad argument list in an empty folder and holds every refusal to the same form, then
// checks that the help names the commands, formats and options.
TEST(Kv1CommandLine, ABadCommandLineGetsOneLineAndStatusTwo) {
  testing_support::TempDir dir;
  // Each row is the argument list after the program name, the empty row being a bare kv1. None of
  // the files named exist here, and a missing input on a good command line gives status 1, so
  // status 2 shows that the command line is judged ahead of its files. A row should break one rule
  // only, or it no longer tells which rule refused it.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"play", "a.kv1"},
      {"info"},
      {"info", "a.txt"},
      {"info", "a.abc", "--tune", "1"},
      {"convert", "a.kv1"},
      {"convert", "a.kv1", "b.txt"},
      {"convert", "a.abc", "b.mid"},
      {"convert", "a.mid", "b.wav"},
      {"convert", "a.kv1", "b.wav", "--device", "organ"},
      {"convert", "a.kv1", "b.wav", "--device"},
      {"convert", "a.kv1", "b.mid", "--device", "fm"},
      {"convert", "a.kv1", "page.png"},
      {"convert", "a.kv1", "page-%d-%s.png"},
      {"convert", "a.mid", "B.KV1", "--track", "0"},
      {"convert", "a.mid", "B.KV1", "--channel", "17"},
      {"convert", "a.mid", "B.KV1", "--track", "1", "--channel", "1"},
      {"convert", "a.kv1", "b.mid", "--track", "1"},
      {"convert", "a.kv1", "b.pdf", "--no-progress"},
      {"convert", "a.mid", "B.KV1", "--tune", "1"},
      {"convert", "a.mid", "B.KV1", "--voice", "1"},
      {"convert", "a.abc", "B.KV1", "--tune", "x"},
      {"convert", "a.abc", "B%d.KV1", "--tune", "1"},
      {"convert", "a.abc", "B%s.KV1"},
      {"convert", "a.abc", "B%d%d.KV1"},
      {"convert", "a.abc", "B.KV1", "--transpose", "200"},
      {"convert", "a.kv1", "b.mid", "--transpose", "2"},
      {"convert", "a.kv1", "b.mid", "--timing", "played"},
      {"convert", "a.kv1", "b.mid", "--timing"},
      {"convert", "a.kv1", "b.abc", "--timing", "player"},
      {"convert", "a.abc", "B.KV1", "--timing", "written"},
      {"convert", "a.kv1", "b.wav", "--gain", "loud"},
      {"convert", "a.kv1", "b.wav", "--gain", "61"},
      {"convert", "a.kv1", "b.wav", "--gain", "6dB"},
      {"convert", "a.kv1", "b.mid", "--gain", "6"},
      {"convert", "a.musicxml", "B.KV1"},
      {"info", "a.kv1", "--gain", "6"},
      {"--frobnicate"},
  };
  for (const auto& args : bad) {
    const auto run = RunKv1(args, dir.path());
    // The arguments joined by spaces, so that a failure names its row; for the first row this is
    // empty.
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(run.exit_code, 2) << shown;
    EXPECT_EQ(Lines(run.err), 1) << shown << run.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.err.rfind("kv1: ", 0), 0u) << shown << run.err;
    EXPECT_NE(run.err.find("kv1 --help"), std::string::npos) << shown << run.err;
    // Standard output stays empty on a refusal, so a caller that pipes it gets no stray text.
    EXPECT_EQ(run.out, "") << shown;
  }
  // Help that was asked for is a success and goes to standard output, unlike the hint above on
  // standard error.
  const auto help = RunKv1({"--help"}, dir.path());
  EXPECT_EQ(help.exit_code, 0);
  for (const char* text : {"kv1 info", "kv1 convert", ".mid", ".wav .flac", ".pdf", "%d.png",
                           ".abc", ".musicxml", "--device speaker|fm|midi", "--track", "--channel",
                           "--timing written|player", "--gain DB"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

// These command lines are well formed and fail only once the input is opened or read, which is
// what separates status 1 from status 2.
TEST(Kv1CommandLine, AnInputThatCannotBeConvertedGetsOneLineNamingItAndStatusOne) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "words.kv1") << "these are words, not a song";
  std::filesystem::create_symlink("/dev/full", dir.path() / "full.wav");
  struct Case {
    std::vector<std::string> args;
    // A part of the message to look for, not the whole; it also labels the case when the status is
    // wrong.
    std::string why;
  };
  const Case cases[] = {
      {{"convert", "missing.kv1", "out.mid"}, "missing.kv1"},
      {{"info", "words.kv1"}, "words.kv1: record 0: not a KV1 song"},
      {{"convert", "words.kv1", "out.flac"}, "words.kv1"},
      {{"convert", "missing.abc", "OUT.KV1"}, "missing.abc: cannot be read"},
  };
  for (const Case& c : cases) {
    const auto run = RunKv1(c.args, dir.path());
    EXPECT_EQ(run.exit_code, 1) << c.why;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
  }
}

TEST(Kv1CommandLine, SoundIsMadeWithAProgressBarOnATerminalOnly) {
  testing_support::TempDir dir;
  // script(1) gives the tool a terminal; the tests' own runs have none and
  // their standard error stays empty.
  const std::string command = "script -q -e -c '" + std::string(KV1_TOOL_BINARY) + " convert " +
                              SampleSong("MELODY.KV1").string() + " " +
                              (dir.path() / "m.wav").string() + "' /dev/null";
  // The command passes through a shell, with the tool's own command in single quotes, so a path
  // holding a quote or a space would break it. What the tool writes to its terminal comes back
  // through this pipe.
  FILE* terminal = popen(command.c_str(), "r");
  ASSERT_NE(terminal, nullptr);
  std::string shown;
  char buffer[4096];
  // Reads to the end before closing, since closing early could stop script in the middle of a
  // write. The buffer has no terminating zero, hence the append by length.
  for (std::size_t n = 0; (n = fread(buffer, 1, sizeof buffer, terminal)) > 0;)
    shown.append(buffer, n);
  // The -e option makes script return the tool's own exit status, so zero here means that the
  // conversion succeeded too.
  EXPECT_EQ(pclose(terminal), 0);
  EXPECT_NE(shown.find("m.wav [#"), std::string::npos) << shown;
  // The finished bar must appear somewhere in the output, which also holds every earlier state of
  // the bar.
  EXPECT_NE(shown.find("[##############################] 100% 0:16 / 0:16"), std::string::npos)
      << shown;
  const auto quiet = RunKv1(
      {"convert", SampleSong("MELODY.KV1").string(), (dir.path() / "q.wav").string()}, dir.path());
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(Kv1Info, TellsWhatTheSongHoldsAndWhatThePlayerDropsOrPassesOver) {
  testing_support::TempDir dir;
  const auto rain = RunKv1({"info", SampleSong("RAINSONG.KV1").string()}, dir.path());
  ASSERT_EQ(rain.exit_code, 0) << rain.err;
  // Fragments of the report; those ending in a newline also fix where the line ends. Tempo 96 as
  // written would make a beat 60 / 96 s = 625000 us, but 181 timer ticks of 4096 PIT counts each
  // last 621344 us, so the report gives both.
  for (const char* line :
       {"RAINSONG.KV1\n", "pages: 10, staves: 30\n", "rests: 27",
        "tempo: 96 quarter notes a minute\n", "length: 219.34 seconds (3:39)", "lyrics: 30 lines",
        "a beat of 621344 us", "the 181 ticks", "the player keeps every record\n"}) {
    EXPECT_NE(rain.out.find(line), std::string::npos) << line << "\n" << rain.out;
  }

  kv1::Song odd;
  // Tempo and length are the same for each record, so that only the staff, place, glyph and pitch
  // passed in can set one apart.
  auto note = [](int staff, int x, int glyph, int pitch) {
    kv1::Record r = kv1::RecordAt(1, staff, x, 60, glyph);
    r.tempo = 100;
    r.pitch = static_cast<std::int16_t>(pitch);
    r.ticks = 100;
    return r;
  };
  // The report counts from 1, so the first entry here is record 1. Records 1 and 2 share page,
  // staff and x and differ only in pitch (30 and 33): the later one stands. Record 2 is the only
  // one with nothing to report.
  odd.records = {note(1, 100, 53, 30), note(1, 100, 53, 33), note(1, 140, 200, 0),
                 note(5, 100, 53, 30), note(1, 180, 53, 70), note(1, 220, 65, 0)};
  // One record out of step with the tempo 100 of the others, for the report's line on tempo 90.
  odd.records.back().tempo = 90;
  kv1::WriteBytes(dir.path() / "ODD.KV1", kv1::SongFileBytes(odd));
  const auto info = RunKv1({"info", (dir.path() / "ODD.KV1").string()}, dir.path());
  // Odd records are reported and are no failure: the status stays 0.
  ASSERT_EQ(info.exit_code, 0) << info.err;
  for (const char* line : {
           "record 1 (page 1, staff 1, x 100): dropped: record 2 stands in the same place",
           "record 3 (page 1, staff 1, x 140): symbol 200 is none the player knows: passed over",
           "record 4 (page 1, staff 5, x 100): on no staff of a page: never drawn, still played",
           "record 5 (page 1, staff 1, x 180): pitch 70 is no note: silent",
           "record 6 (page 1, staff 1, x 220): symbol 65 is not drawn: played as a rest",
           "1 record carries the tempo 90",
       }) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  }
}

}  // namespace
