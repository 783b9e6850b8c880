// The real program in a real window under Xvfb, looked at from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "host/video/png_io.h"
#include "support/kv1_tool.h"
#include "support/program_run.h"
#include "support/trace_capture.h"
#include "support/x11_probe.h"
#include "support/xvfb.h"

namespace {

// On the real clock the glyph images take real time to build, and a key
// typed meanwhile is thrown away: the second space waits until they are
// surely built (a second pause shorter than that just sees it in the main
// loop).
constexpr char kSkipPauses[] = "key space\nwait 300\nkey space\nwait 1\n";

// Compares two views of one screen: the screenshot the program writes itself and the pixels read
// from its window. The script then ends the run with Esc and Y, so the comparison has to finish
// while the long wait lasts.
TEST(Window, ShowsTheMainScreenAsTheScreenshotHasItAndQuitsOnItsKeys) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  testing_support::TempDir dir;
  const auto shot = dir.path() / "main.png";

  testing_support::ProgramOptions options;
  options.env = {{"KIVOPLAY_VIDEO", "window"}, {"KIVOPLAY_AUDIO", "none"}};
  // Real time: the main screen stays up some 3 s for the probe.
  options.script =
      std::string(kSkipPauses) + "shot " + shot.string() + "\nwait 900\nkey esc\nwait 30\nkey y\n";
  options.timeout_seconds = 60;
  testing_support::ProgramRun run;
  // RunProgram returns only when the program has ended, so it needs a thread of its own while the
  // window is examined. The thread writes run, which may be read only after the join.
  std::thread program([&] { run = testing_support::RunProgram(options); });

  // The screenshot's appearance tells that the script is past the start pauses. If it does not
  // come within 30 seconds the loop just ends, and the checks below report the failure.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(shot) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a frame or two
  const std::string id =
      testing_support::CommandOutput("xdotool search --name '^KivoPlay$' | head -1");
  const auto expected = host::ReadIndexedPng(shot);
  ASSERT_TRUE(expected);
  ASSERT_FALSE(id.empty());
  const std::uint64_t window = std::stoull(id);

  int width = 0;
  int height = 0;
  const std::string geometry =
      testing_support::CommandOutput("xdotool getwindowgeometry --shell " + id);
  // The scan has to start at the key itself, because sscanf matches its format from the first
  // character of the text.
  std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
  std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
  // The picture is taken to be enlarged by a whole factor and centred. A window of 1300 by 1000
  // gives min(2, 2) = 2, with margins of 10 at the left and 20 at the top.
  const int scale = std::min(width / 640, height / 480);
  ASSERT_GE(scale, 1);
  const int left = (width - 640 * scale) / 2;
  const int top = (height - 480 * scale) / 2;

  // A grid of points, each read at the centre of its scaled pixel.
  int mismatches = 0;
  // The steps of 11 and 13 share no factor with 8 or 16, so the points do not keep hitting the
  // same spot of a regular pattern.
  for (int y = 3; y < 480; y += 11) {
    for (int x = 5; x < 640; x += 13) {
      // With a scale of 2 and a left margin of 10, column 5 is read at 10 + 10 + 1 = 21.
      const auto shown = testsupport::ReadWindowPixel(window, left + x * scale + scale / 2,
                                                      top + y * scale + scale / 2);
      ASSERT_TRUE(shown);
      const auto& want = expected->palette[expected->indices[y * 640 + x]];
      if ((*shown)[0] != want[0] || (*shown)[1] != want[1] || (*shown)[2] != want[2]) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);

  program.join();
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("Release 3.3"), std::string::npos);
}

// Belongs to the normal end, so its absence is what tells the Ctrl-Break road apart, as both end
// with status 0.
constexpr char kBanner[] = "Release 3.3";

// Polls done every 20 ms. The limit is checked between calls, so a slow call can overrun it, and
// the last call after the deadline still catches a condition that came true during the final
// sleep.
bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Returns an empty string if no window with exactly this title appears in time, which callers must
// check. Trailing newlines are removed because callers put more text after the id in shell
// commands, where a newline would end the command early.
std::string ProgramWindowId() {
  std::string id;
  WaitFor([&] {
    id = testing_support::CommandOutput("xdotool search --name '^KivoPlay$' | head -1");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return !id.empty();
  });
  return id;
}

// Screen pixels the window shows otherwise than the screenshot has them.
int ShownOtherwise(const std::string& id, const host::IndexedImage& expected) {
  int width = 0;
  int height = 0;
  const std::string geometry =
      testing_support::CommandOutput("xdotool getwindowgeometry --shell " + id);
  std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
  std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
  const int scale = std::min(width / 640, height / 480);
  // A window too small to hold the picture counts as wrong in all 307200 pixels. A polling caller
  // then simply tries again, as it does when the area cannot be read.
  if (scale < 1) return 640 * 480;
  // One read fetches the whole window, so the comparison can cover the full screen and not just a
  // grid of points.
  const auto shown = testsupport::ReadWindowArea(std::stoull(id), 0, 0, width, height);
  if (shown.empty()) return 640 * 480;
  const int left = (width - 640 * scale) / 2;
  const int top = (height - 480 * scale) / 2;
  int otherwise = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // The area is stored row by row at the window's width, not the picture's. For a width of
      // 1300, scale 2 and margins 10 and 20, pixel (1, 1) lies in row 23 and column 13, at index
      // 23 * 1300 + 13 = 29913.
      const auto& at = shown[static_cast<std::size_t>(top + y * scale + scale / 2) * width + left +
                             x * scale + scale / 2];
      const auto& want = expected.palette[expected.indices[y * 640 + x]];
      if (at[0] != want[0] || at[1] != want[1] || at[2] != want[2]) ++otherwise;
    }
  }
  return otherwise;
}

// Waits until the window shows the screenshot; the pixels still otherwise.
int AwaitShown(const std::string& id, const std::filesystem::path& png) {
  // The file is read once, before the polling. An unreadable one gives -1, which no pixel count
  // can equal, so callers that expect 0 fail.
  const auto expected = host::ReadIndexedPng(png);
  if (!expected) return -1;
  int otherwise = 0;
  // The condition stores its count as it tests it, so after a timeout the caller gets the number
  // from the last look.
  WaitFor([&] { return (otherwise = ShownOtherwise(id, *expected)) == 0; }, 20);
  return otherwise;
}

// The timer's vectors put back and no closing banner: the Ctrl-Break road.
void ExpectTheBreakRoad(const testing_support::ProgramRun& run, const std::filesystem::path& trace,
                        const std::string& what) {
  EXPECT_EQ(run.exit_code, 0) << what << ": " << run.err;
  EXPECT_EQ(run.out.find(kBanner), std::string::npos) << what;
  // Xlib's default handlers print these words when a request fails or the connection is lost, so
  // finding them means that the loss of the window reached Xlib's own error exit.
  EXPECT_EQ(run.err.find("X Error"), std::string::npos) << what << ": " << run.err;
  EXPECT_EQ(run.err.find("XIO"), std::string::npos) << what << ": " << run.err;
  // Only the last vector change counts: it must be 0x23, the DOS Ctrl-Break vector. An empty trace
  // leaves 0 here and fails.
  unsigned last_vector = 0;
  for (const auto& line : testing_support::ReadTrace(trace)) {
    if (line.kind == "vector") last_vector = line.a;
  }
  EXPECT_EQ(last_vector, 0x23u) << what;
}

// Types the same path twice, once by key script in a run without a window and once as X key events
// under a German layout. The first run's two screenshots are what the window must then show.
TEST(Window, AGermanKeyboardTypesADriveAndDirectoryIntoTheSongChooser) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  if (std::system("command -v setxkbmap >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "setxkbmap is not installed (x11-xkb-utils)";
  }
  ASSERT_EQ(std::system("setxkbmap de"), 0);
  ASSERT_NE(testing_support::CommandOutput("setxkbmap -query").find("de"), std::string::npos);

  // Drive D: holds a song in a directory whose path takes Shift and AltGr to
  // type, and Y and Z, which a German keyboard swaps.
  testing_support::TempDir dir;
  const auto drive = dir.path() / "d";
  std::filesystem::create_directories(drive / "zy_1");
  std::filesystem::copy_file(std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs" / "MELODY.KV1",
                             drive / "zy_1" / "MELODY.KV1");
  const std::string path = "D:\\ZY_1";
  const auto typed = dir.path() / "typed.png";
  const auto listed = dir.path() / "listed.png";

  // What the chooser shows when a key script types the path.
  testing_support::ProgramOptions reference;
  reference.env = {{"KIVOPLAY_DRIVE_D", drive.string()}};
  reference.script = std::string(kSkipPauses) + "key alt-f\nwait 1\nkey enter\nwait 1\ntype " +
                     path + "\nwait 1\nshot " + typed.string() + "\nkey enter\nwait 1\nshot " +
                     listed.string() + "\nkey esc\nwait 1\nkey esc y\n";
  // This run must finish before the windowed one starts, because its images are the standard for
  // the comparison.
  ASSERT_EQ(testing_support::RunProgram(reference).exit_code, 0);

  const auto open = dir.path() / "open.png";
  testing_support::ProgramOptions options;
  options.env = {{"KIVOPLAY_VIDEO", "window"},
                 {"KIVOPLAY_AUDIO", "none"},
                 {"KIVOPLAY_DRIVE_D", drive.string()},
                 {"KIVOPLAY_TRACE", (dir.path() / "trace.txt").string()}};
  // At roughly 3 seconds for 900 ticks this wait lasts far beyond the time limit, so the program
  // stays up until its window is closed.
  options.script = std::string(kSkipPauses) + "key alt-f\nwait 1\nkey enter\nwait 1\nshot " +
                   open.string() + "\nwait 3000000\n";
  options.timeout_seconds = 90;
  testing_support::ProgramRun run;
  std::thread program([&] { run = testing_support::RunProgram(options); });

  // A failure here must not leave the test, since the thread is still running; the same holds for
  // the checks up to the join.
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(open); }));
  const std::string id = ProgramWindowId();
  if (!id.empty()) {
    // Typed keys go to the window with the focus, so the command waits until the focus has really
    // moved.
    EXPECT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);
    // The single quotes keep the shell from taking the backslash as an escape.
    EXPECT_EQ(std::system(("xdotool type --delay 30 '" + path + "'").c_str()), 0);
    // Waiting for the complete line before Return is sent keeps the key from overtaking the typed
    // characters.
    EXPECT_EQ(AwaitShown(id, typed), 0) << "the directory line shows other characters";
    EXPECT_EQ(std::system("xdotool key Return"), 0);
    EXPECT_EQ(AwaitShown(id, listed), 0) << "the chooser lists another directory";
    EXPECT_EQ(std::system(("xdotool windowclose " + id).c_str()), 0);
  }
  // The join comes before the fatal check, because leaving the test with a joinable std::thread
  // would call std::terminate.
  program.join();
  ASSERT_FALSE(id.empty());
  ExpectTheBreakRoad(run, dir.path() / "trace.txt", "windowclose");
}

// Tries two kinds of loss: windowclose destroys the window, while xkill makes the X server drop
// the program's connection. Both must end the run in the same way.
TEST(Window, DestroyedFromOutsideItEndsTheWayCtrlBreakDoes) {
  for (const std::string how : {"xdotool windowclose", "xkill -id"}) {
    KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
    testing_support::TempDir dir;
    const auto shown = dir.path() / "main.png";
    testing_support::ProgramOptions options;
    options.env = {{"KIVOPLAY_VIDEO", "window"},
                   {"KIVOPLAY_AUDIO", "none"},
                   {"KIVOPLAY_TRACE", (dir.path() / "trace.txt").string()}};
    options.script = std::string(kSkipPauses) + "shot " + shown.string() + "\nwait 3000000\n";
    options.timeout_seconds = 60;
    testing_support::ProgramRun run;
    std::thread program([&] { run = testing_support::RunProgram(options); });
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(shown); })) << how;
    const std::string id = ProgramWindowId();
    if (!id.empty()) {
      EXPECT_EQ(std::system((how + " " + id + " >/dev/null").c_str()), 0) << how;
    }
    program.join();
    ASSERT_FALSE(id.empty()) << how;
    ExpectTheBreakRoad(run, dir.path() / "trace.txt", how);
  }
}

TEST(Window, ASongNamedOnTheCommandLineOpensAndTheWindowIsThenThePersons) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  testing_support::TempDir dir;
  // The space in the folder name checks that the argument reaches the program in one piece.
  const auto folder = dir.path() / "MY SONGS";
  std::filesystem::create_directories(folder);
  const auto song = folder / "RAINSONG.KV1";
  std::filesystem::copy_file(testing_support::SampleSong("RAINSONG.KV1"), song);
  // The page as a headless run with the same argument shows it.
  const auto page = dir.path() / "page.png";
  testing_support::ProgramOptions reference;
  reference.args = {song.string()};
  // No keys for the start pauses come before the shot, since the song argument itself is to bring
  // the program to the page.
  reference.script = "shot " + page.string() + "\nkey esc y\n";
  ASSERT_EQ(testing_support::RunProgram(reference).exit_code, 0);

  // No key script: the song's keys alone, and the window stays open after them.
  testing_support::ProgramOptions options;
  options.env = {{"KIVOPLAY_VIDEO", "window"},
                 {"KIVOPLAY_AUDIO", "none"},
                 {"KIVOPLAY_TRACE", (dir.path() / "trace.txt").string()}};
  options.args = {song.string()};
  options.timeout_seconds = 60;
  testing_support::ProgramRun run;
  std::thread program([&] { run = testing_support::RunProgram(options); });
  const std::string id = ProgramWindowId();
  if (!id.empty()) {
    EXPECT_EQ(AwaitShown(id, page), 0);
    // The second look, a second later, checks that the page is still to be seen once the song's
    // keys are used up.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(AwaitShown(id, page), 0);
    // With no script to quit the program, closing the window is what ends it and lets the join
    // return.
    EXPECT_EQ(std::system(("xdotool windowclose " + id + " >/dev/null").c_str()), 0);
  }
  program.join();
  ASSERT_FALSE(id.empty());
  ExpectTheBreakRoad(run, dir.path() / "trace.txt", "closed after the song opened");
}

}  // namespace
