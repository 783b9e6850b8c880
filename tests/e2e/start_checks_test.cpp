// What the run checks before and as it starts: settings it cannot honour
// are refused with one line and status 2, names it does not know are
// warned of while it goes on, and a sounder.txt that is no file does not
// hold up start-up.

#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::TempDir;

// Runs the program against settings and files prepared in a temporary directory, then judges its
// exit code, output and error text. In the refusal test the environment alone holds the fault, and
// empty output with status 2 shows that the run stopped before it began. The other two tests feed
// this key script, which takes the program through start-up and out again, so that status 0 and
// the release banner prove a complete run.
constexpr const char* kQuit = "key space\nwait 2\nkey space\nwait 1\nkey esc y\n";

// Counts newline characters, so a message without a closing newline counts as 0 and fails a check
// for one line.
int Lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(StartChecks, SettingsThatCannotBeHonouredAreRefusedWithOneLine) {
  TempDir dir;
  const auto fifo = dir.path() / "keys.fifo";
  // Opening a FIFO for reading blocks while nobody writes to it, so a program that opened this one
  // as a plain file would hang until the time limit.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto out_of_range = dir.path() / "range.txt";
  std::ofstream(out_of_range) << "key space\n# a long wait\nwait 99999999999999999999\n";
  const auto nowhere = dir.path() / "no-such-dir";
  // Names no file can have, in a directory that can be written.
  const std::string long_name = (dir.path() / std::string(NAME_MAX + 1, 'n')).string();
  // Each "/." lengthens the path by two characters yet still names the same directory, and its
  // parts stay short. The path therefore breaks the limit on the whole length and not the one on a
  // single name.
  std::string long_path = dir.path().string();
  while (long_path.size() < PATH_MAX) long_path += "/.";
  long_path += "/out";
  std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
      {{{"KIVOPLAY_KEYS", dir.path().string()}},
       "KIVOPLAY_KEYS='" + dir.path().string() + "' is not valid"},
      {{{"KIVOPLAY_KEYS", fifo.string()}}, "KIVOPLAY_KEYS='" + fifo.string() + "' is not valid"},
      {{{"KIVOPLAY_KEYS", out_of_range.string()}},
       out_of_range.string() + ":3: wait 99999999999999999999 is out"},
      {{{"KIVOPLAY_AUDIO", "wav:" + (nowhere / "take.wav").string()}}, "KIVOPLAY_AUDIO: "},
      {{{"KIVOPLAY_AUDIO", "wav:" + (nowhere / "take.flac").string()}}, "KIVOPLAY_AUDIO: "},
      {{{"KIVOPLAY_TRACE", (nowhere / "trace.txt").string()}}, "KIVOPLAY_TRACE: "},
  };
  for (const char* kind : {"escp:", "pdf:"}) {
    cases.push_back({{{"KIVOPLAY_LPT1", kind + long_name}},
                     std::string("KIVOPLAY_LPT1='") + kind + long_name +
                         "' is not valid: a name in the path is longer than 255 bytes."});
    cases.push_back({{{"KIVOPLAY_LPT1", kind + long_path}},
                     std::string("KIVOPLAY_LPT1='") + kind + long_path +
                         "' is not valid: the path is longer than 4095 bytes."});
  }
  for (const auto& [env, message] : cases) {
    ProgramOptions options;
    options.env = env;
    options.working_directory = dir.path();
    options.timeout_seconds = 30;
    const ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.exit_code, 2) << message;
    EXPECT_EQ(Lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "the program started";
  }
}

TEST(StartChecks, UnknownNamesAreWarnedOfAndTheRunGoesOn) {
  TempDir dir;
  ProgramOptions options;
  options.working_directory = dir.path();
  options.script = kQuit;
  options.env.emplace("KIVOPLAY_BOGUS", "1");
  // The value is a real directory, so the warning can come only from the name, which has one
  // letter more than the setting it suggests.
  options.env["KIVOPLAY_DRIVE_AA"] = dir.path().string();
  const ProgramRun run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("Release 3.3"), std::string::npos);
  EXPECT_EQ(Lines(run.err), 2) << run.err;
  EXPECT_NE(run.err.find("warning: KIVOPLAY_BOGUS is not a setting"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("KIVOPLAY_DRIVE_AA is not a setting (the nearest is KIVOPLAY_DRIVE_A)"),
            std::string::npos)
      << run.err;
}

TEST(StartChecks, ASounderTxtThatIsAFifoIsOneThatCannotBeOpened) {
  TempDir dir;
  // The copy puts the program in the directory that holds the FIFO, which is also its working
  // directory.
  const auto exe = testing_support::InstallProgramCopy(dir.path());
  ASSERT_EQ(mkfifo((dir.path() / "sounder.txt").c_str(), 0600), 0);
  ProgramOptions options;
  options.binary = exe;
  options.working_directory = dir.path();
  options.script = kQuit;
  options.env["KIVOPLAY_TRACE"] = (dir.path() / "trace.txt").string();
  options.timeout_seconds = 30;
  const ProgramRun run = RunProgram(options);
  // No device was started, as when the file is missing: the run went
  // through start-up without a message and ended its own way.
  EXPECT_EQ(run.exit_code, 0) << "start-up waited on the FIFO";
  EXPECT_NE(run.out.find("Release 3.3"), std::string::npos);
  EXPECT_EQ(run.out.find("MIDIATOR(tm) at"), std::string::npos);
  EXPECT_EQ(run.err, "");
  for (const auto& line : testing_support::ReadTrace(dir.path() / "trace.txt")) {
    EXPECT_NE(line.kind, "fm") << "a device was started";
  }
  // The program must leave the FIFO as it was, not replace it with a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "sounder.txt"));
}

}  // namespace
