// Start-up and its failure roads, driven through the real program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::TempDir;

// Time of the last change of interrupt vector 8: when the timer was put back.
unsigned long long TimerRestoredAt(const std::vector<testing_support::TraceLine>& trace) {
  unsigned long long at = 0;
  for (const auto& line : trace) {
    if (line.kind == "vector" && line.a == 0x08) at = line.t;
  }
  return at;
}

constexpr unsigned long long kTick = 4096;

struct FailureRow {
  const char* name;
  std::map<std::string, std::string> env;
  bool with_fonts;
  std::string expected_out;
  bool waits_for_key;
  bool timer_installed;
  int exit_code = 0;
};

TEST(StartupFailures, EachRowWritesItsMessagesWaitsAsItSaysAndEndsWithItsCode) {
  const FailureRow rows[] = {
      {"old DOS",
       {{"KIVOPLAY_DOS", "2.11"}},
       true,
       "\nThis program requires DOS 3.3 or later.\nExiting program.",
       false,
       false},
      {"8086",
       {{"KIVOPLAY_CPU", "8086"}},
       true,
       "\nCan't locate 80286 or later CPU.\nExiting program.",
       false,
       true},
      {"EGA",
       {{"KIVOPLAY_MACHINE", "ega"}},
       true,
       "This program requires VGA capability.\nPress any key to terminate execution.",
       true,
       true},
      {"CGA",
       {{"KIVOPLAY_MACHINE", "cga"}},
       true,
       "This program requires VGA capability.\nPress any key to terminate execution.",
       true,
       true},
      {"VGA without mode 18",
       {{"KIVOPLAY_MACHINE", "vga-mono"}},
       true,
       "This program requires either VGA capability.\n",
       false,
       true},
      {"no font file",
       {},
       false,
       "Error: Can't find the tessary.stf.Press any key to terminate execution.",
       true,
       true},
      {"no room for the glyph cache",
       {{"KIVOPLAY_FAR_HEAP", "1000"}},
       true,
       "\nNot enough memory.",
       false,
       true,
       1},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    ProgramOptions options;
    options.binary = testing_support::InstallProgramCopy(dir.path() / "prog", row.with_fonts);
    options.env = row.env;
    options.env["KIVOPLAY_TRACE"] = (dir.path() / "trace.txt").string();
    // A key only after 100 ticks: an end before then did not wait for it.
    // The glyph cache is built after the title pause, which the key ends.
    options.script = row.exit_code == 1 ? "key a\nwait 3000\n" : "wait 100\nkey a\n";
    const ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.exit_code, row.exit_code);
    EXPECT_EQ(run.out, row.expected_out);
    const auto trace = testing_support::ReadTrace(dir.path() / "trace.txt");
    if (!row.timer_installed) {
      EXPECT_TRUE(trace.empty());
      continue;
    }
    // Installed and then put back, the divisor restored too.
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(
        std::find_if(trace.begin(), trace.end(),
                     [](const auto& l) { return l.kind == "out" && l.a == 0x40 && l.b == 0x10; }),
        trace.end());
    const unsigned long long restored = TimerRestoredAt(trace);
    if (row.waits_for_key) {
      EXPECT_GE(restored, 100 * kTick);
    } else {
      EXPECT_LT(restored, 100 * kTick);
    }
  }
}

TEST(StartupFailures, ABadSettingIsRefusedWithOneLineAndStatusTwo) {
  ProgramOptions options;
  options.env = {{"KIVOPLAY_CPU", "486"}};
  const ProgramRun run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("KIVOPLAY_CPU"), std::string::npos);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

TEST(StartupFailures, ABadKeyScriptIsRefusedNamingItsLine) {
  ProgramOptions options;
  options.script = "key esc\nkey nosuchkey\n";
  const ProgramRun run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.err.find(":2:"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// DOS holds at most 79 characters of the program's path, and only paths on
// its drives: either way the program must still find its own directory.
TEST(StartupProgramDirectory, FoundForALongPathAndForOneOutsideEveryDrive) {
  testing_support::TempDir dir;
  // Valid 8.3 names keep their length in DOS form: ten of them make a path
  // of over 90 characters.
  std::filesystem::path deep = dir.path();
  for (int level = 0; level < 10; ++level) deep /= "LONGDIR" + std::to_string(level);
  const auto elsewhere = dir.path() / "drive-c";
  std::filesystem::create_directories(elsewhere);
  const struct {
    const char* name;
    std::filesystem::path program_dir;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"path over 79 characters", deep, {}},
      {"path on no drive", dir.path() / "prog", {{"KIVOPLAY_DRIVE_C", elsewhere.string()}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ProgramOptions options;
    options.binary = testing_support::InstallProgramCopy(c.program_dir);
    options.env = c.env;
    options.script = "key space\nwait 2\nkey space\nwait 1\nkey esc y\n";
    options.working_directory = elsewhere;
    const testing_support::ProgramRun run = testing_support::RunProgram(options);
    EXPECT_EQ(run.exit_code, 0);
    // The font file beside the program was found: no font message, and the
    // normal end with its banner.
    EXPECT_EQ(run.out.find("tessary"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Release 3.3"), std::string::npos) << run.out;
  }
}

}  // namespace
