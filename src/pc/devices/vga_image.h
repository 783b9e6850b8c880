#pragma once
// Screen images in the planar layout of mode 18: a header of width and
// height (16-bit little-endian), then for each row the four bit planes of
// (width + 7) / 8 bytes, plane 0 first, leftmost pixel in the top bit.

#include <cstdint>

#include "pc/devices/vga_raster.h"
#include "pc/devices/vga_surface.h"

namespace pc {

inline constexpr int kImageHeaderBytes = 4;

// Bytes of an image of width x height pixels.
std::int64_t ImageBytes(int width, int height);

// Copies the rectangle (corners in any order, inclusive) into the buffer,
// which holds ImageBytes of it. Pixels off the screen read as 0 and make
// the result kClipped.
DrawOutcome GetImage(const VgaSurface& surface, int x1, int y1, int x2, int y2,
                     std::uint8_t* buffer);

// Combines the image with the screen, its top-left at (x, y), clipped.
DrawOutcome PutImage(VgaSurface& surface, int x, int y, const std::uint8_t* buffer,
                     ImageAction action, const ClipRect& clip);

}  // namespace pc
