/*
 * Sizes the screen by a whole multiple or a 4:3 fit and centres it: 1000 x 700 gives 640 x 480 at
 * (180, 110), or 933 x 699 at (33, 0) with kFit.
 */
#include "host/video/window_scale.h"

#include <algorithm>

#include "pc/devices/vga_surface.h"

namespace host {

ScreenPlace PlaceScreen(int out_w, int out_h, WindowScale scale) {
  const int whole = std::min(out_w / pc::kScreenWidth, out_h / pc::kScreenHeight);
  int w = 0;
  int h = 0;
  if (scale == WindowScale::kInteger && whole >= 1) {
    w = whole * pc::kScreenWidth;
    h = whole * pc::kScreenHeight;
  } else {
    w = std::max(0, std::min(out_w, out_h * pc::kScreenWidth / pc::kScreenHeight));
    h = w * pc::kScreenHeight / pc::kScreenWidth;
  }
  return ScreenPlace{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

}  // namespace host
