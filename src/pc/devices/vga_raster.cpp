/*
 * Writes lines, spans and cleared areas straight into the framebuffer, one palette index per byte.
 * The clip rectangle is the only bounds check on lines and spans, so it must lie within the
 * screen. Lines and clears raise the surface's generation once after their writes, while a bare
 * span leaves that to its caller.
 */
#include "pc/devices/vga_raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pc {

// A rectangle wholly off screen comes out empty: columns 700 to 710 give x1 = 700 and x2 = 639.
ClipRect ClipToScreen(int x1, int y1, int x2, int y2) {
  return ClipRect{std::max(std::min(x1, x2), 0), std::max(std::min(y1, y2), 0),
                  std::min(std::max(x1, x2), kScreenWidth - 1),
                  std::min(std::max(y1, y2), kScreenHeight - 1)};
}

int FillSpanUntouched(VgaSurface& surface, int y, int x1, int x2, std::uint8_t colour,
                      const ClipRect& clip) {
  if (y < clip.y1 || y > clip.y2) return 0;
  const int left = std::max(std::min(x1, x2), clip.x1);
  const int right = std::min(std::max(x1, x2), clip.x2);
  if (left > right) return 0;
  std::memset(surface.row(y) + left, colour & 0x0F, static_cast<std::size_t>(right - left + 1));
  return right - left + 1;
}

DrawOutcome DrawLine(VgaSurface& surface, int x1, int y1, int x2, int y2, std::uint8_t colour,
                     const ClipRect& clip) {
  PixelTally tally;
  const std::uint8_t index = colour & 0x0F;
  if (y1 == y2) {
    const long length = std::abs(x2 - x1) + 1;
    tally.drawn = FillSpanUntouched(surface, y1, x1, x2, index, clip);
    tally.clipped = length - tally.drawn;
  } else {
    // Bresenham over the whole line, so the pixels on screen are the same
    // wherever the endpoints lie.
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int step_x = x1 < x2 ? 1 : -1;
    const int step_y = y1 < y2 ? 1 : -1;
    // error weighs the two axes against each other. From (0, 0) to (3, 1), dx = 3, dy = -1 and
    // error starts at 2; the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
    int error = dx + dy;
    int x = x1;
    int y = y1;
    std::uint8_t* pixels = surface.mutable_pixels();
    for (;;) {
      if (clip.contains(x, y)) {
        pixels[y * kScreenWidth + x] = index;
        ++tally.drawn;
      } else {
        ++tally.clipped;
      }
      if (x == x2 && y == y2) break;
      // Both tests use the value from before either step, so one pass can move diagonally.
      const int doubled = 2 * error;
      if (doubled >= dy) {
        error += dy;
        x += step_x;
      }
      if (doubled <= dx) {
        error += dx;
        y += step_y;
      }
    }
  }
  if (tally.drawn > 0) surface.touch();
  return tally.outcome();
}

void ClearToBackground(VgaSurface& surface, const ClipRect& area) {
  const ClipRect on_screen = ClipToScreen(area.x1, area.y1, area.x2, area.y2);
  // The original area is tested as well, because ClipToScreen sorts the corners and would turn an
  // empty rectangle into a filled one.
  if (area.empty() || on_screen.empty()) return;
  const std::size_t width = static_cast<std::size_t>(on_screen.x2 - on_screen.x1 + 1);
  // Full-width rows lie back to back in memory, so one memset covers them all.
  if (width == static_cast<std::size_t>(kScreenWidth)) {
    std::memset(surface.row(on_screen.y1), 0,
                width * static_cast<std::size_t>(on_screen.y2 - on_screen.y1 + 1));
  } else {
    for (int y = on_screen.y1; y <= on_screen.y2; ++y) {
      std::memset(surface.row(y) + on_screen.x1, 0, width);
    }
  }
  surface.touch();
}

int ReadPixel(const VgaSurface& surface, int x, int y, const ClipRect& clip) {
  if (!clip.contains(x, y)) return -1;
  return surface.pixel(x, y);
}

}  // namespace pc
