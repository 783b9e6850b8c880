#pragma once
// Line, span and clear operations of the mode-18 rasteriser. Everything is
// in physical pixels, clipped to an inclusive rectangle that callers keep
// inside the screen (see ClipToScreen).

#include <cstdint>

#include "pc/devices/vga_surface.h"
#include "pc/services/graphics_types.h"

namespace pc {

// Inclusive rectangle; empty when x1 > x2 or y1 > y2.
struct ClipRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = kScreenWidth - 1;
  int y2 = kScreenHeight - 1;

  bool empty() const { return x1 > x2 || y1 > y2; }
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The part of a rectangle (corners in any order) that lies on the screen.
ClipRect ClipToScreen(int x1, int y1, int x2, int y2);

// Tallies drawn and clipped pixels of one operation.
struct PixelTally {
  long drawn = 0;
  long clipped = 0;
  DrawOutcome outcome() const {
    if (drawn == 0) return DrawOutcome::kNothing;
    return clipped == 0 ? DrawOutcome::kDrawn : DrawOutcome::kClipped;
  }
};

// Solid one-pixel line, both endpoints drawn (Bresenham).
DrawOutcome DrawLine(VgaSurface& surface, int x1, int y1, int x2, int y2, std::uint8_t colour,
                     const ClipRect& clip);

// Horizontal run x1..x2 (inclusive, any order) of row y; no touch(), for
// the other rasteriser parts that touch once per operation. Returns the
// pixels written.
int FillSpanUntouched(VgaSurface& surface, int y, int x1, int x2, std::uint8_t colour,
                      const ClipRect& clip);

// Fills the rectangle with palette index 0.
void ClearToBackground(VgaSurface& surface, const ClipRect& area);

// Colour index at (x, y), or -1 outside the clip rectangle.
int ReadPixel(const VgaSurface& surface, int x, int y, const ClipRect& clip);

}  // namespace pc
