#pragma once
// Ellipses and elliptic arcs inscribed in an inclusive bounding box, as the
// graphics library draws them: the curve touches all four sides of the box.

#include <cstdint>

#include "pc/devices/vga_raster.h"
#include "pc/devices/vga_surface.h"

namespace pc {

// Box corners in any order. A box of zero width or height draws nothing.
// Filled: interior and outline in the colour.
DrawOutcome DrawEllipse(VgaSurface& surface, int x1, int y1, int x2, int y2, bool filled,
                        std::uint8_t colour, const ClipRect& clip);

// The part of the box's ellipse counter-clockwise as seen on the screen
// (y down) from the ray through the start point to the ray through the end
// point, both rays from the box's centre. Equal rays give the whole ellipse.
DrawOutcome DrawArc(VgaSurface& surface, int x1, int y1, int x2, int y2, int start_x, int start_y,
                    int end_x, int end_y, std::uint8_t colour, const ClipRect& clip);

}  // namespace pc
