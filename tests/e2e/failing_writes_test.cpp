// Writes that fail during a run (a file size limit as ulimit -f sets it, a
// full device): each failing file is named on one line of standard error,
// stays whole up to there, the program goes on to its own end, and the
// run's exit status says that something was lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/midi_file.h"
#include "support/program_run.h"
#include "support/recording_check.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

constexpr int kWriteFailedStatus = 3;

// The program went on to its end, each failing file got its one line, and
// the run says that something was lost.
void ExpectEachFailureNamedOnce(const ProgramRun& run,
                                const std::vector<std::filesystem::path>& failing) {
  EXPECT_EQ(run.exit_code, kWriteFailedStatus) << run.err;
  EXPECT_NE(run.out.find("Release 3.3"), std::string::npos) << "the program did not go on";
  EXPECT_EQ(static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')),
            failing.size())
      << run.err;
  for (const auto& file : failing) {
    EXPECT_NE(run.err.find(file.string() + " failed: "), std::string::npos) << run.err;
  }
}

// MELODY.KV1 played for a while on the FM synthesizer, then quitting with
// the closing banner: the program's own end.
constexpr const char* kPlayThenQuit =
    "key space\nwait 2\nkey space\nwait 1\nkey alt-f enter enter\nwait 1\n"
    "key alt-f down down enter\nwait 3000\nkey esc\nwait 1000\nkey esc y\n";

struct FailingCase {
  const char* audio;  // recording file name, or empty
  const char* trace;  // trace file name or path, or empty
  std::uint64_t limit_bytes;
};

TEST(FailingWrites, EachFailingFileIsNamedOnceKeptWholeAndTheRunEndsNonZero) {
  const FailingCase cases[] = {
      {"take.wav", "trace.txt", 64 * 1024},
      {"take.flac", "", 24 * 1024},
      {"", "/dev/full", 0},
  };
  for (const FailingCase& c : cases) {
    SCOPED_TRACE(std::string(c.audio) + " " + c.trace + " limit " + std::to_string(c.limit_bytes));
    TempDir dir;
    ProgramOptions options;
    options.binary = testing_support::InstallProgramWithSongs(dir.path() / "prog", "2");
    options.working_directory = dir.path() / "prog";
    options.script = kPlayThenQuit;
    options.file_size_limit_bytes = c.limit_bytes;
    std::vector<std::filesystem::path> failing;
    const std::string audio = (dir.path() / c.audio).string();
    if (*c.audio != '\0') {
      options.env["KIVOPLAY_AUDIO"] = "wav:" + audio;
      failing.push_back(audio);
    }
    const std::filesystem::path trace = *c.trace == '/' ? c.trace : dir.path() / c.trace;
    if (*c.trace != '\0') {
      options.env["KIVOPLAY_TRACE"] = trace.string();
      failing.push_back(trace);
    }
    const ProgramRun run = RunProgram(options);

    ExpectEachFailureNamedOnce(run, failing);
    if (*c.audio != '\0') {
      const auto facts = testing_support::CheckRecording(audio);
      EXPECT_EQ(facts.problem, "");
      EXPECT_GT(facts.seconds(), 0.1);
      EXPECT_LE(std::filesystem::file_size(audio), c.limit_bytes);
    }
    if (*c.trace != '\0' && *c.trace != '/') {
      EXPECT_EQ(testing_support::TraceFileProblem(trace), "");
      EXPECT_GT(std::filesystem::file_size(trace), 0u);
    }
  }
}

// Printer output and the MIDI file: MELODY.KV1 played through the MPU-401,
// then its first page printed, and the program quit.
TEST(FailingWrites, PrinterOutputAndTheMidiFileAreNamedOnceAndTheRunEndsNonZero) {
  struct Case {
    const char* sounder;
    const char* midi_file;  // or empty
    const char* printer;    // the KIVOPLAY_LPT1 kind
    const char* printout;
  };
  const Case cases[] = {
      {"4", "song.mid", "escp", "printout.prn"},
      {"2", "", "pdf", "score.pdf"},
  };
  constexpr std::uint64_t kLimitBytes = 200;
  const std::string script = std::string(kPlayThenQuit)
                                 .replace(std::string(kPlayThenQuit).find("key esc y"), 0,
                                          "key alt-f down down down down down enter\nwait 2500\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.midi_file);
    TempDir dir;
    ProgramOptions options;
    options.binary = testing_support::InstallProgramWithSongs(dir.path() / "prog", c.sounder);
    options.working_directory = dir.path() / "prog";
    options.script = script;
    options.file_size_limit_bytes = kLimitBytes;
    std::vector<std::filesystem::path> failing = {dir.path() / c.printout};
    options.env["KIVOPLAY_LPT1"] = std::string(c.printer) + ":" + failing[0].string();
    if (*c.midi_file != '\0') {
      failing.push_back(dir.path() / c.midi_file);
      options.env["KIVOPLAY_MIDI"] = "smf:" + failing.back().string();
    }
    const ProgramRun run = RunProgram(options);

    ExpectEachFailureNamedOnce(run, failing);
    if (*c.midi_file != '\0') {
      // Cut at the limit, it still reads as a MIDI file.
      // Its one track ends with its end-of-track event, its length true.
      const std::optional<host::SmfFile> smf = testing_support::ReadMidiFile(failing.back());
      EXPECT_TRUE(smf && smf->tracks.size() == 1 && smf->tracks[0].ended &&
                  smf->tracks[0].bytes_missing == 0);
    }
  }
}

// Two DM PRINTs to a printer that fails: each lost printout gets exactly
// one line saying what became of it, and none claims what did not happen.
TEST(FailingWrites, EachLostPrintoutIsToldOnceAndTruly) {
  struct Case {
    const char* name;
    const char* lpt1;           // the KIVOPLAY_LPT1 value; FILE stands for the printout path
    std::uint64_t limit_bytes;  // ulimit -f of the run, 0 none
    const char* earlier;        // what the printout file holds before the run; null: none
    // What each line of standard error holds, in turn; * is any text.
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a full device",
       "escp:/dev/full",
       0,
       nullptr,
       {"writing the printer output /dev/full failed: No space left on device; the rest of this "
        "printout is lost",
        "writing the printer output /dev/full failed: No space left on device; the rest of this "
        "printout is lost"}},
      {"a file at its size limit",
       "escp:FILE",
       200,
       "paper of an earlier run",
       {"FILE failed: File too large; the rest of this printout is lost",
        "LPT1: FILE is not ready (status 0x08: writing it failed earlier in this run); nothing "
        "is printed"}},
      {"a new PDF",
       "pdf:FILE",
       200,
       nullptr,
       {"writing the printed sheets FILE failed: *; nothing was written"}},
      {"a PDF of an earlier run",
       "pdf:FILE",
       200,
       "an earlier document",
       {"writing the printed sheets FILE failed: *; the file keeps the last complete document"}},
  };
  const auto with_file = [](std::string text, const std::string& file) {
    for (auto at = text.find("FILE"); at != std::string::npos; at = text.find("FILE", at)) {
      text.replace(at, 4, file);
    }
    return text;
  };
  const std::string print_twice =
      "key space\nwait 2\nkey space\nwait 1\nkey alt-f enter enter\nwait 1\n"
      "key alt-f down down down down down enter\nwait 2500\n"
      "key alt-f down down down down down enter\nwait 2500\nkey esc y\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path file = dir.path() / "printout";
    if (c.earlier != nullptr) std::ofstream(file) << c.earlier;
    ProgramOptions options;
    options.binary = testing_support::InstallProgramWithSongs(dir.path() / "prog", "1");
    options.working_directory = dir.path() / "prog";
    options.script = print_twice;
    options.file_size_limit_bytes = c.limit_bytes;
    options.env["KIVOPLAY_LPT1"] = with_file(c.lpt1, file.string());
    const ProgramRun run = RunProgram(options);

    EXPECT_EQ(run.exit_code, kWriteFailedStatus) << run.err;
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.lines.size()) << run.err;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string expected = with_file(c.lines[i], file.string());
      std::size_t at = 0;
      for (std::size_t from = 0; at != std::string::npos && from <= expected.size();) {
        const std::size_t star = std::min(expected.find('*', from), expected.size());
        at = lines[i].find(expected.substr(from, star - from), at);
        from = star + 1;
      }
      EXPECT_NE(at, std::string::npos) << lines[i] << "\nis not\n" << expected;
    }
    if (std::string(c.lpt1).starts_with("pdf:")) {
      // The document is written whole or not at all.
      if (c.earlier == nullptr) {
        EXPECT_FALSE(std::filesystem::exists(file));
      } else {
        std::ifstream in(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.earlier);
      }
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
                c.earlier == nullptr ? 1 : 2)
          << "a temporary was left";
    }
  }
}

}  // namespace
