// Writes that fail during a run (a file size limit as ulimit -f sets it, a
// full device): each failing file is named on one line of standard error,
// stays whole up to there, the program goes on to its own end, and the
// run's exit status says that something was lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/program_run.h"
#include "support/recording_check.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

constexpr int kWriteFailedStatus = 3;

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

    EXPECT_EQ(run.exit_code, kWriteFailedStatus) << run.err;
    EXPECT_NE(run.out.find("Release 3.3"), std::string::npos) << "the program did not go on";
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')),
              failing.size())
        << run.err;
    for (const auto& file : failing) {
      EXPECT_NE(run.err.find(file.string() + " failed: "), std::string::npos) << run.err;
    }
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

}  // namespace
