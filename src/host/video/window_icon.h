#pragma once
// The window's icon: a note on a blue tile, painted here so that no image
// file has to travel with the program.

#include <cstdint>
#include <vector>

namespace host {

struct WindowIcon {
  int size_px = 0;                  // square
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, row by row
};

WindowIcon PaintWindowIcon(int size_px);

}  // namespace host
