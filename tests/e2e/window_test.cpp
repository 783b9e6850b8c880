// The real program in a real window under Xvfb, looked at from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/png_io.h"
#include "support/program_run.h"
#include "support/x11_probe.h"
#include "support/xvfb.h"

namespace {

std::string Command(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

TEST(Window, ShowsTheMainScreenAsTheScreenshotHasItAndQuitsOnItsKeys) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  testing_support::TempDir dir;
  const auto shot = dir.path() / "main.png";

  testing_support::ProgramOptions options;
  options.env = {{"KIVOPLAY_VIDEO", "window"}, {"KIVOPLAY_AUDIO", "none"}};
  // Real time: the main screen stays up some 3 s for the probe.
  options.script = "key space\nwait 2\nkey space\nwait 1\nshot " + shot.string() +
                   "\nwait 900\nkey esc\nwait 30\nkey y\n";
  options.timeout_seconds = 60;
  testing_support::ProgramRun run;
  std::thread program([&] { run = testing_support::RunProgram(options); });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(shot) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a frame or two
  const std::string id = Command("xdotool search --name '^KivoPlay$' | head -1");
  const auto expected = host::ReadIndexedPng(shot);
  ASSERT_TRUE(expected);
  ASSERT_FALSE(id.empty());
  const std::uint64_t window = std::stoull(id);

  int width = 0;
  int height = 0;
  const std::string geometry = Command("xdotool getwindowgeometry --shell " + id);
  std::sscanf(geometry.substr(geometry.find("WIDTH=")).c_str(), "WIDTH=%d", &width);
  std::sscanf(geometry.substr(geometry.find("HEIGHT=")).c_str(), "HEIGHT=%d", &height);
  const int scale = std::min(width / 640, height / 480);
  ASSERT_GE(scale, 1);
  const int left = (width - 640 * scale) / 2;
  const int top = (height - 480 * scale) / 2;

  // A grid of points, each read at the centre of its scaled pixel.
  int mismatches = 0;
  for (int y = 3; y < 480; y += 11) {
    for (int x = 5; x < 640; x += 13) {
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

}  // namespace
