#pragma once
// The VGA mode-18 screen: 640 x 480 pixels of 16 colours.
// Coordinates are physical pixels, y downward.

#include <array>
#include <cstdint>
#include <vector>

namespace pc {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

class VgaSurface {
 public:
  VgaSurface();

  // A video mode was set: screen cleared, default palette.
  void reset();

  // --- Framebuffer, for the machine and the host ---
  const std::uint8_t* pixels() const { return pixels_.data(); }
  std::uint8_t pixel(int x, int y) const { return pixels_[y * kScreenWidth + x]; }
  // Unclipped by the viewport; x, y must be on screen.
  void set_pixel(int x, int y, std::uint8_t colour);
  // The 16 colours as shown; index 0 shows the background colour.
  std::array<Rgb, 16> palette() const;
  // Background as 0x00BBGGRR with 6-bit parts.
  void set_background_bgr(std::uint32_t value);
  std::uint32_t background_bgr() const { return background_bgr_; }
  // Raised on every change, so a presenter knows when to draw.
  std::uint64_t generation() const { return generation_; }
  void touch() { ++generation_; }

  // --- Drawing, for the rasteriser (vga_raster.h, vga_ellipse.h,
  // vga_flood_fill.h, vga_image.h) ---
  // Direct access to the palette indices, row-major; writers call touch().
  std::uint8_t* mutable_pixels() { return pixels_.data(); }
  std::uint8_t* row(int y) { return pixels_.data() + y * kScreenWidth; }
  const std::uint8_t* row(int y) const { return pixels_.data() + y * kScreenWidth; }

 private:
  std::vector<std::uint8_t> pixels_;
  std::uint32_t background_bgr_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace pc
