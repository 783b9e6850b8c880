#pragma once
// Boundary flood fill: from a seed, every 4-connected pixel up to the
// boundary colour takes the fill colour. 4-connected, so a fill cannot slip
// through the diagonal steps of a line.

#include <cstdint>

#include "pc/devices/vga_raster.h"
#include "pc/devices/vga_surface.h"

namespace pc {

// Fills nothing when the seed lies outside the clip rectangle or on a
// pixel of the boundary colour.
DrawOutcome FloodFill(VgaSurface& surface, int seed_x, int seed_y, std::uint8_t boundary,
                      std::uint8_t colour, const ClipRect& clip);

}  // namespace pc
