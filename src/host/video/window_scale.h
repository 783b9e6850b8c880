#pragma once
// Where the 640 x 480 screen stands in the window.

namespace host {

enum class WindowScale {
  kInteger,  // the largest whole multiple of the screen that fits
  kFit,      // the largest 4:3 area that fits
};

struct ScreenPlace {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// Centred in a drawable area of out_w x out_h pixels, the rest left black.
// An area smaller than the screen shows it shrunk, keeping 4:3, either way.
ScreenPlace PlaceScreen(int out_w, int out_h, WindowScale scale);

}  // namespace host
