/*
 * Checks where the 4:3 screen lands in outputs of several sizes, from a table of expected offsets
 * and extents for both scale modes.
 */
#include "host/video/window_scale.h"

#include <gtest/gtest.h>

namespace {

using host::WindowScale;

TEST(WindowScale, TheScreenIsCentredAtAWholeMultipleOrFilling4To3) {
  struct Case {
    int out_w, out_h;
    WindowScale scale;
    int x, y, w, h;
  };
  // Whole multiples are of 640x480: 1920x1080 takes 2, so 1280x960 with margins (1920 - 1280) / 2
  // = 320 and (1080 - 960) / 2 = 60. Where not even one fits, as in 320x480, both modes give the
  // same place.
  const Case cases[] = {
      {640, 480, WindowScale::kInteger, 0, 0, 640, 480},
      {1280, 720, WindowScale::kInteger, 320, 120, 640, 480},
      {1280, 720, WindowScale::kFit, 160, 0, 960, 720},
      {1920, 1080, WindowScale::kInteger, 320, 60, 1280, 960},
      {1920, 1080, WindowScale::kFit, 240, 0, 1440, 1080},
      {1280, 960, WindowScale::kFit, 0, 0, 1280, 960},
      {1000, 1000, WindowScale::kFit, 0, 125, 1000, 750},
      {1300, 970, WindowScale::kInteger, 10, 5, 1280, 960},
      {320, 480, WindowScale::kInteger, 0, 120, 320, 240},
      {320, 480, WindowScale::kFit, 0, 120, 320, 240},
      {0, 0, WindowScale::kFit, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const host::ScreenPlace p = host::PlaceScreen(c.out_w, c.out_h, c.scale);
    const std::string what = std::to_string(c.out_w) + "x" + std::to_string(c.out_h) +
                             (c.scale == WindowScale::kFit ? " fit" : " integer");
    EXPECT_EQ(p.x, c.x) << what;
    EXPECT_EQ(p.y, c.y) << what;
    EXPECT_EQ(p.w, c.w) << what;
    EXPECT_EQ(p.h, c.h) << what;
  }
}

}  // namespace
