// The command line as a user tries it: the host answers help, version and
// unknown options before anything starts; the ':' flag is the program's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;

// Two key presses with waits get past the opening, then Esc and y leave the program.
constexpr char kQuit[] = "key space\nwait 2\nkey space\nwait 1\nkey esc y\n";

// Counts line ends, so a message counts as one line only if it finishes with a newline.
std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLine, HelpVersionAndUnknownOptionsAreAnsweredWithoutStartingTheMachine) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::vector<std::string> out_has;
    std::size_t err_lines;
    std::string err_has;
  };
  // Answered options exit with 0 and write to standard output. Refused ones exit with 2 and write
  // a single line to standard error. In the "-h" case the argument after it must not change the
  // answer.
  const Case cases[] = {
      {{"--help"}, 0, {"Usage: kivoplay", "':'", "sounder.txt", "KIVOPLAY_SCALE", "README"}, 0, ""},
      {{"-h", "ignored"}, 0, {"Usage: kivoplay"}, 0, ""},
      {{"--version"}, 0, {"3.3"}, 0, ""},
      {{"--bogus"}, 2, {}, 1, "'--bogus'"},
      {{"--"}, 2, {}, 1, "--help"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    options.args = c.args;
    // A window that cannot open and a key script that does not exist would
    // both be refused if the machine were being set up.
    options.env = {{"KIVOPLAY_VIDEO", "window"}, {"KIVOPLAY_KEYS", "/no/such/keys.txt"}};
    // Without these variables the requested window has no display to open on, even when the tests
    // run on a desktop.
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    const ProgramRun run = testing_support::RunProgram(options);
    const std::string what = c.args.front();
    EXPECT_EQ(run.exit_code, c.exit_code) << what << ": " << run.err;
    for (const std::string& text : c.out_has) {
      EXPECT_NE(run.out.find(text), std::string::npos) << what << " lacks " << text;
    }
    // An empty list stands for a refused option, which must leave standard output empty.
    if (c.out_has.empty()) {
      EXPECT_EQ(run.out, "") << what;
    }
    EXPECT_EQ(Lines(run.err), c.err_lines) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.err_has), std::string::npos) << what << ": " << run.err;
  }
}

// After the colon even "--help" is no longer an option for the host. The program has to run to its
// end, shown by its closing text with the release, and must not print the usage.
TEST(CommandLine, TheColonFlagReachesTheProgramUntouched) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{":"}, {":--help"}, {":-x"}}) {
    ProgramOptions options;
    // The machine really starts here, so it needs keys to be ended.
    options.script = kQuit;
    options.args = args;
    const ProgramRun run = testing_support::RunProgram(options);
    EXPECT_EQ(run.exit_code, 0) << args.front() << ": " << run.err;
    EXPECT_NE(run.out.find("Release 3.3"), std::string::npos) << args.front();
    EXPECT_EQ(run.out.find("Usage:"), std::string::npos) << args.front();
  }
}

TEST(CommandLine, HeadlessWithNothingToTypeEndsAtOnceSayingHowToGiveKeys) {
  // A song argument types nothing either.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{},
        std::vector<std::string>{std::string(KIVOPLAY_SOURCE_DIR) + "/songs/MELODY.KV1"}}) {
    ProgramOptions options;
    options.args = args;
    // A program that waited for a key would never return; the limit turns that into a failure.
    options.timeout_seconds = 20;
    const ProgramRun run = testing_support::RunProgram(options);
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    // The one line must give the reason and name the ways to supply keys.
    for (const char* text :
         {"nothing can type", "DISPLAY", "KIVOPLAY_VIDEO=window", "KIVOPLAY_KEYS=PATH"}) {
      EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
    }
  }
}

}  // namespace
