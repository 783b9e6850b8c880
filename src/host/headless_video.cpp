/*
 * Draws nothing; counts the frames and keeps the last surface generation.
 */
#include "host/headless_video.h"

#include "pc/devices/vga_surface.h"

namespace host {

void HeadlessVideo::present(const pc::VgaSurface& surface) {
  ++presents_;
  last_generation_ = surface.generation();
}

}  // namespace host
