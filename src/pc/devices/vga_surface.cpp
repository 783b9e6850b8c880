/*
 * Holds the framebuffer state that drawing code changes and a presenter reads. Changes made here
 * raise the generation counter, and the palette is built on request from fixed colours plus the
 * current background.
 */
#include "pc/devices/vga_surface.h"

#include <algorithm>

namespace pc {
namespace {

// The VGA's default 16-colour palette, 6-bit components scaled to 8 bits.
constexpr std::array<Rgb, 16> kDefaultPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

std::uint8_t Scale6To8(std::uint32_t six_bits) {
  // Adding 31 before dividing rounds to nearest: 42 becomes 170 (0xAA) and 63 becomes 255.
  return static_cast<std::uint8_t>(((six_bits & 0x3F) * 255 + 31) / 63);
}

}  // namespace

VgaSurface::VgaSurface() : pixels_(kScreenWidth * kScreenHeight, 0) {}

void VgaSurface::reset() {
  std::fill(pixels_.begin(), pixels_.end(), 0);
  background_bgr_ = 0;
  // The generation goes on counting through a reset, so a presenter comparing values still sees a
  // change.
  touch();
}

void VgaSurface::set_pixel(int x, int y, std::uint8_t colour) {
  pixels_[y * kScreenWidth + x] = colour & 0x0F;
  touch();
}

std::array<Rgb, 16> VgaSurface::palette() const {
  std::array<Rgb, 16> shown = kDefaultPalette;
  // Red sits in the lowest byte; Scale6To8 masks off whatever the shifts leave above six bits.
  shown[0] = Rgb{Scale6To8(background_bgr_), Scale6To8(background_bgr_ >> 8),
                 Scale6To8(background_bgr_ >> 16)};
  return shown;
}

void VgaSurface::set_background_bgr(std::uint32_t value) {
  background_bgr_ = value;
  touch();
}

}  // namespace pc
