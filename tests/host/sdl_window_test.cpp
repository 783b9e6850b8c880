// The real window under a private X server: what it shows, the keys it
// hears (sent with xdotool, as a user types them) and its close button.

#include "host/video/sdl_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "pc/devices/vga_surface.h"
#include "support/program_run.h"
#include "support/x11_probe.h"
#include "support/xvfb.h"

namespace {

using testsupport::WindowRgb;

// Stands in for the machine and records what the window delivers. The clock stays at 0 and strokes
// are never taken out of the list, so a test sees the whole history in order.
class FakeInput final : public pc::InputContext {
 public:
  pc::Cycles now() const override { return 0; }
  // True until the first stroke arrives, then false for the rest of the test, since nothing
  // empties the list.
  bool keyboard_idle() const override { return keys.empty(); }
  void press_key(pc::KeyStroke key) override { keys.push_back(key); }
  void press_break() override { ++breaks; }
  void save_screenshot(const std::filesystem::path&) override {}

  std::vector<pc::KeyStroke> keys;
  int breaks = 0;
};

// Polls the window until `done` holds or a few seconds pass.
bool PollUntil(host::SdlWindow& window, FakeInput& input, const std::function<bool()>& done) {
  // The steady clock keeps the limit at five seconds even if the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    // Polling comes before the check, so input delivered by this round counts at once. Keys sent
    // by another process take time to pass through the X server, which is why a single poll is not
    // enough.
    window.poll(input, true);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Callers that ignore this result check the same condition again afterwards, to report exactly
  // what is wrong.
  return false;
}

// The colour a pixel of this palette index should have in the window. It is read from the
// surface's own palette, so the expectation follows a changed background.
WindowRgb Shown(const pc::VgaSurface& surface, std::uint8_t index) {
  const pc::Rgb rgb = surface.palette()[index];
  return {rgb.r, rgb.g, rgb.b};
}

TEST(SdlWindow, DisplayReachableOnlyWithARealVideoDriver) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  EXPECT_TRUE(host::SdlWindow::DisplayReachable());
  // The X server is still running here, so the false below can come only from the driver setting.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_FALSE(host::SdlWindow::DisplayReachable());
  // Removed again because the environment belongs to the process, and the other tests need the
  // real driver.
  unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlWindow, ShowsTheScreenAtTheLargestWholeScaleCentredOnBlack) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  std::string error;
  auto window = host::SdlWindow::Open(error);
  ASSERT_NE(window, nullptr) << error;
  const std::uint64_t id = window->x11_window_id();
  // X11 gives no window the id 0, and the pixel probes below need a real one.
  ASSERT_NE(id, 0u);

  pc::VgaSurface surface;
  surface.set_background_bgr(0x00102030);
  // Two opposite corners and a pixel near the middle: together they show an offset, a wrong scale
  // or a cut edge.
  surface.set_pixel(0, 0, 4);
  surface.set_pixel(639, 479, 14);
  surface.set_pixel(320, 240, 9);
  FakeInput input;

  // 1600 x 1200 has room for twice the size.
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window->sdl_window(), &w, &h);
  // 640 x 480 doubled. Three times would need 1920 x 1440, more than the screen has.
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 960);
  EXPECT_STREQ(SDL_GetWindowTitle(window->sdl_window()), "KivoPlay");

  struct Probe {
    int x, y;
    WindowRgb rgb;
  };
  // Presents until the window shows every probe, then reports those it doesn't.
  const auto expect_shown = [&](const std::vector<Probe>& probes) {
    // The surface is presented again in each round, because a frame drawn before the window has
    // settled may be lost. A pixel that can't be read yet is an empty optional, which differs from
    // any colour and so means another try.
    PollUntil(*window, input, [&] {
      window->present(surface);
      for (const Probe& p : probes) {
        if (testsupport::ReadWindowPixel(id, p.x, p.y) != p.rgb) return false;
      }
      return true;
    });
    for (const Probe& p : probes) {
      const auto rgb = testsupport::ReadWindowPixel(id, p.x, p.y);
      ASSERT_TRUE(rgb.has_value()) << p.x << "," << p.y;
      EXPECT_EQ(*rgb, p.rgb) << "at " << p.x << "," << p.y;
    }
  };
  const WindowRgb black{0, 0, 0};
  // At twice the size, surface pixel (0, 0) covers window pixels 0 and 1 both ways, and (2, 0)
  // belongs to its unset neighbour in colour 0. Likewise (639, 479) covers 1278 to 1279 by 958 to
  // 959, and (320, 240) ends at (641, 481).
  expect_shown({{0, 0, Shown(surface, 4)},
                {1, 1, Shown(surface, 4)},
                {2, 0, Shown(surface, 0)},
                {1278, 958, Shown(surface, 14)},
                {1279, 959, Shown(surface, 14)},
                {641, 481, Shown(surface, 9)}});

  // Made smaller, the screen is shown once, in the middle, on black.
  SDL_SetWindowSize(window->sdl_window(), 700, 600);
  // A resize takes effect only once its events have been polled. 700 - 640 leaves 60 columns, 30
  // on each side; 600 - 480 leaves 120 rows, 60 above and below.
  ASSERT_TRUE(PollUntil(*window, input, [&] { return window->screen_rect().x == 30; }));
  const SDL_Rect rect = window->screen_rect();
  EXPECT_EQ(rect.y, 60);
  EXPECT_EQ(rect.w, 640);
  EXPECT_EQ(rect.h, 480);
  // The screen now covers x 30 to 669 and y 60 to 539. The probes take its first and last pixel
  // and the black ones directly outside.
  expect_shown({{30, 60, Shown(surface, 4)},
                {29, 60, black},
                {30, 59, black},
                {669, 539, Shown(surface, 14)},
                {670, 540, black}});
}

TEST(SdlWindow, TypedKeysArriveAsBiosKeyStrokesAndBreakKeysAsBreak) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  std::string error;
  auto window = host::SdlWindow::Open(error);
  ASSERT_NE(window, nullptr) << error;
  FakeInput input;
  window->poll(input, true);

  const std::string id = std::to_string(window->x11_window_id());
  // With --sync xdotool waits until the window has the focus. Without that the keys sent next,
  // which go to whichever window is focused, could miss this one.
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);
  // These are X key names: Next is Page Down and exclam is the exclamation mark. For A and exclam
  // xdotool presses Shift as well, which must not show up as a stroke of its own.
  ASSERT_EQ(std::system("xdotool key alt+f Next F11 ctrl+Right Escape Return Tab BackSpace "
                        "a A 1 shift+F3 ctrl+a exclam"),
            0);
  // In the order sent. A and a share scan code 0x1E, and ! has that of the 1 key, 0x02.
  const std::vector<pc::KeyStroke> expected = {
      {0, 0x21}, {0, 0x51},   {0, 0x85},   {0, 0x74},   {27, 0x01}, {13, 0x1C}, {9, 0x0F},
      {8, 0x0E}, {'a', 0x1E}, {'A', 0x1E}, {'1', 0x02}, {0, 0x56},  {1, 0x1E},  {'!', 0x02}};
  // Waiting for at least this many lets surplus strokes fail at the exact count below rather than
  // run into the time limit.
  EXPECT_TRUE(PollUntil(*window, input, [&] { return input.keys.size() >= expected.size(); }));
  ASSERT_EQ(input.keys.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(input.keys[i].code, expected[i].code) << "key " << i;
    EXPECT_EQ(input.keys[i].scan, expected[i].scan) << "key " << i;
  }
  EXPECT_EQ(input.breaks, 0);

  ASSERT_EQ(std::system("xdotool key ctrl+c ctrl+Pause"), 0);
  EXPECT_TRUE(PollUntil(*window, input, [&] { return input.breaks >= 2; }));
  EXPECT_EQ(input.breaks, 2);
  // The break keys must not also arrive as strokes, such as code 3 for Ctrl+C.
  EXPECT_EQ(input.keys.size(), expected.size());
}

TEST(SdlWindow, TellsTheWindowManagerItsMinimumSizeAndIcon) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  std::string error;
  auto window = host::SdlWindow::Open(error);
  ASSERT_NE(window, nullptr) << error;
  const std::string id = std::to_string(window->x11_window_id());
  const std::string hints =
      testing_support::CommandOutput("xprop -id " + id + " WM_NORMAL_HINTS _NET_WM_ICON");
  // The minimum is the screen at its own size, below which not even a scale of one would fit.
  EXPECT_NE(hints.find("minimum size: 640 by 480"), std::string::npos) << hints;
  // The message is cut to 400 characters because xprop prints the whole icon.
  EXPECT_NE(hints.find("Icon (48 x 48)"), std::string::npos) << hints.substr(0, 400);
}

TEST(SdlWindow, AltEnterTogglesFullscreenAndNeverReachesTheProgram) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  std::string error;
  auto window = host::SdlWindow::Open(error);
  ASSERT_NE(window, nullptr) << error;
  FakeInput input;
  window->poll(input, true);
  const std::string id = std::to_string(window->x11_window_id());
  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);
  // SDL_WINDOW_FULLSCREEN_DESKTOP consists of more than one bit, one of them shared with
  // SDL_WINDOW_FULLSCREEN. The masked flags are therefore compared with the whole value, not with
  // zero.
  const auto fullscreen = [&] {
    return (SDL_GetWindowFlags(window->sdl_window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
  };
  // The window starts out windowed, so three presses switch on, off and on. Both the window's own
  // record and SDL's flag have to follow.
  for (const bool want : {true, false, true}) {
    ASSERT_EQ(std::system("xdotool key alt+Return"), 0);
    EXPECT_TRUE(PollUntil(*window, input, [&] { return window->fullscreen() == want; })) << want;
    EXPECT_EQ(fullscreen(), want);
  }
  // The a serves as a marker: strokes from the earlier Alt+Enter presses would stand before it in
  // the list. The window is still fullscreen here, so this also shows that keys arrive in that
  // state.
  ASSERT_EQ(std::system("xdotool key a"), 0);
  ASSERT_TRUE(PollUntil(*window, input, [&] { return !input.keys.empty(); }));
  ASSERT_EQ(input.keys.size(), 1u) << "only the a";
  EXPECT_EQ(input.keys[0].code, 'a');
  EXPECT_EQ(input.breaks, 0);
}

TEST(SdlWindow, FitFillsTheWindowKeeping4To3) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  std::string error;
  auto window = host::SdlWindow::Open(error, host::WindowScale::kFit);
  ASSERT_NE(window, nullptr) << error;
  const std::uint64_t id = window->x11_window_id();
  FakeInput input;
  SDL_SetWindowSize(window->sdl_window(), 1280, 720);
  // The height is the limit: 720 / 480 is 1.5, while 1280 / 640 would allow 2. The width becomes
  // 640 * 1.5 = 960, and (1280 - 960) / 2 = 160 columns stay black on each side.
  ASSERT_TRUE(PollUntil(*window, input, [&] { return window->screen_rect().x == 160; }));
  const SDL_Rect rect = window->screen_rect();
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.w, 960);
  EXPECT_EQ(rect.h, 720);

  // Quarters of the screen in four colours, read in their middles and at the bars.
  pc::VgaSurface surface;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Colours 1 and 2 fill the top left and right, 3 and 4 the bottom left and right, so a
      // flipped or shifted picture can't pass.
      surface.set_pixel(x, y, static_cast<std::uint8_t>((y < 240 ? 1 : 3) + (x < 320 ? 0 : 1)));
    }
  }
  // The screen spans x 160 to 1119. The middles of its quarters lie at 160 + 240 = 400 and 160 +
  // 720 = 880 across, and at 180 and 540 down. 161 and 1118 are just inside the picture, 159 and
  // 1120 just outside.
  const std::vector<std::tuple<int, int, WindowRgb>> probes = {
      {400, 180, Shown(surface, 1)},  {880, 180, Shown(surface, 2)},
      {400, 540, Shown(surface, 3)},  {880, 540, Shown(surface, 4)},
      {161, 1, Shown(surface, 1)},    {1118, 718, Shown(surface, 4)},
      {159, 360, WindowRgb{0, 0, 0}}, {1120, 360, WindowRgb{0, 0, 0}}};
  const auto all_shown = [&] {
    window->present(surface);
    for (const auto& [x, y, rgb] : probes) {
      if (testsupport::ReadWindowPixel(id, x, y) != rgb) return false;
    }
    return true;
  };
  PollUntil(*window, input, all_shown);
  for (const auto& [x, y, rgb] : probes) {
    EXPECT_EQ(testsupport::ReadWindowPixel(id, x, y), rgb) << "at " << x << "," << y;
  }
}

TEST(SdlWindow, ClosingTheWindowIsABreak) {
  KIVOPLAY_START_XVFB_OR_SKIP(xvfb);
  std::string error;
  auto window = host::SdlWindow::Open(error);
  ASSERT_NE(window, nullptr) << error;
  FakeInput input;
  window->poll(input, true);
  ASSERT_TRUE(testsupport::RequestWindowClose(window->x11_window_id()));
  EXPECT_TRUE(PollUntil(*window, input, [&] { return input.breaks > 0; }));
  // The wait ends at the first break, and the count shows that the same poll didn't deliver a
  // second one.
  EXPECT_EQ(input.breaks, 1);
  EXPECT_TRUE(input.keys.empty());
}

}  // namespace
