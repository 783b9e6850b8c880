// The pauses, the main screen, paging and quitting, driven through the real
// program with key scripts and screenshots.
#include <gtest/gtest.h>

#include "host/video/png_io.h"
#include "support/golden.h"
#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::TempDir;

// Both start pauses ended by a key each; keys typed while the glyph images
// are built are thrown away, so the second waits a tick.
constexpr const char* kSkipPauses = "key space\nwait 2\nkey space\nwait 1\n";

std::vector<std::uint8_t> Pixels(const std::filesystem::path& png) {
  const auto image = host::ReadIndexedPng(png);
  EXPECT_TRUE(image) << png;
  return image ? image->indices : std::vector<std::uint8_t>{};
}

class MainLoopTest : public ::testing::Test {
 protected:
  std::string Shot(const std::string& name) { return (dir_.path() / (name + ".png")).string(); }
  std::vector<std::uint8_t> Screen(const std::string& name) { return Pixels(Shot(name)); }
  ProgramRun Run(const std::string& script) {
    ProgramOptions options;
    options.script = script;
    options.working_directory = dir_.path();
    return RunProgram(options);
  }

  TempDir dir_;
};

TEST_F(MainLoopTest, KeysEndTheStartPausesAndNeverReachTheMainLoop) {
  // Page Down ends both pauses: had either reached the main loop, page 2
  // would show.
  const ProgramRun skipped =
      Run("key pgdn\nwait 2\nkey pgdn\nwait 1\nshot " + Shot("skipped") + "\nkey esc y\n");
  EXPECT_EQ(skipped.exit_code, 0);
  const ProgramRun waited = Run("wait 3100\nshot " + Shot("waited") + "\nkey esc y\n");
  EXPECT_EQ(waited.exit_code, 0);
  EXPECT_EQ(Screen("skipped"), Screen("waited"));
  // Page 1 with "PRESS ALT-F" in the heading above three empty staves.
  const auto main_screen = host::ReadIndexedPng(Shot("waited"));
  ASSERT_TRUE(main_screen);
  testing_support::ExpectMatchesGolden(*main_screen, "main_screen");
}

TEST_F(MainLoopTest, AKeyEndsThePauseItIsPressedIn) {
  // The title stays until a key; the glyph sheet with its notice follows.
  Run("wait 10\nshot " + Shot("title") + "\nkey space\nwait 2\nshot " + Shot("sheet") +
      "\nkey space\nwait 1\nshot " + Shot("main") + "\nkey esc y\n");
  const auto title = Screen("title");
  const auto sheet = Screen("sheet");
  const auto main = Screen("main");
  EXPECT_NE(title, sheet);
  EXPECT_NE(sheet, main);
  // The band of 74 arcs and the title texts; the glyph sheet with the notices.
  for (const char* name : {"title", "sheet"}) {
    const auto shot = host::ReadIndexedPng(Shot(name));
    ASSERT_TRUE(shot);
    testing_support::ExpectMatchesGolden(*shot, std::string(name) + "_screen");
  }
}

TEST_F(MainLoopTest, PagesRunFromOneToTwentyFiveAndNoFurther) {
  std::string script = kSkipPauses;
  script += "shot " + Shot("first") + "\n";
  for (int page = 2; page <= 25; ++page) script += "key pgdn\n";
  script += "wait 1\nshot " + Shot("p25") + "\nkey pgdn\nwait 1\nshot " + Shot("p25again") + "\n";
  for (int page = 24; page >= 1; --page) script += "key pgup\n";
  script += "wait 1\nshot " + Shot("p1") + "\nkey pgup\nwait 1\nshot " + Shot("p1again") + "\n";
  script += "key pgdn\nwait 1\nshot " + Shot("p2") + "\nkey esc y\n";
  const ProgramRun run = Run(script);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Screen("p25"), Screen("p25again"));
  EXPECT_EQ(Screen("p1"), Screen("p1again"));
  EXPECT_NE(Screen("p1"), Screen("p25"));
  EXPECT_NE(Screen("p1"), Screen("p2"));
  // The first screen names no song and has no prompt; page 1 shown again does.
  EXPECT_NE(Screen("first"), Screen("p1"));
}

TEST_F(MainLoopTest, QuittingWritesTheBannerAndOtherAnswersGoOnWaiting) {
  const ProgramRun run = Run(std::string(kSkipPauses) + "shot " + Shot("before") +
                             "\nkey esc\nwait 1\nkey n\nwait 1\nshot " + Shot("after") +
                             "\nkey esc\nwait 1\nkey ext:0x48\nwait 1\nshot " + Shot("after_ext") +
                             "\nkey esc\nwait 1\nkey y\n");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Screen("before"), Screen("after"));
  EXPECT_EQ(Screen("before"), Screen("after_ext"));
  ASSERT_GE(run.out.size(), 12u);
  EXPECT_EQ(run.out.substr(0, 6), "\n\n\n\n\n\n");
  EXPECT_NE(run.out.find("Release 3.3\n\n"), std::string::npos);
  EXPECT_NE(run.out.find("Sound Blaster (tm) is a trademark of Creative Labs, Inc.\n"
                         "MIDIATOR (tm) is a trademark of Key Electronics, Inc.\n\n\n\n\n\n"),
            std::string::npos);
  EXPECT_EQ(run.out.substr(run.out.size() - 5), "\n\n\n\n\n");
}

TEST_F(MainLoopTest, EnterAndCapitalYQuitToo) {
  for (const char* answer : {"enter", "Y"}) {
    const ProgramRun run = Run(std::string(kSkipPauses) + "key esc\nwait 1\nkey " + answer + "\n");
    EXPECT_EQ(run.exit_code, 0) << answer;
    EXPECT_NE(run.out.find("Release 3.3"), std::string::npos) << answer;
  }
}

TEST_F(MainLoopTest, CtrlCInTheTerminalTakesTheBreakRoad) {
  ProgramOptions options;
  // A wait far longer than the test: only Ctrl-C can end it.
  options.script = std::string(kSkipPauses) + "wait 4000000000\n";
  options.working_directory = dir_.path();
  options.interrupt_after_ms = 300;
  options.env["KIVOPLAY_TRACE"] = (dir_.path() / "trace.txt").string();
  const ProgramRun run = RunProgram(options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out.find("Release 3.3"), std::string::npos);
  // The timer was put back before the end: vector 8 last written by the restore.
  unsigned last_vector = 0;
  for (const auto& line : testing_support::ReadTrace(dir_.path() / "trace.txt")) {
    if (line.kind == "vector") last_vector = line.a;
  }
  EXPECT_EQ(last_vector, 0x23u);
}

TEST_F(MainLoopTest, BreakAndClosingTheWindowShutDownWithoutTheBanner) {
  for (const char* how : {"break", "close"}) {
    const ProgramRun run = Run(std::string(kSkipPauses) + how + "\n");
    EXPECT_EQ(run.exit_code, 0) << how;
    EXPECT_EQ(run.out.find("Release 3.3"), std::string::npos) << how;
  }
}

}  // namespace
