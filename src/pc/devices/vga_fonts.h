#pragma once
// Fonts registered from a Windows .FON file, read with FreeType, and drawn
// onto the VGA surface.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "pc/devices/vga_surface.h"
#include "pc/services/graphics_types.h"

namespace pc {

class VgaFonts {
 public:
  VgaFonts();
  ~VgaFonts();
  VgaFonts(const VgaFonts&) = delete;
  VgaFonts& operator=(const VgaFonts&) = delete;

  // Registers every font of a Windows bitmap font file (.FON or .FNT) after
  // those already registered; the number registered, or 0 when the file
  // cannot be read or holds no bitmap font. file_name is what font metrics
  // report as the file (the host path when empty).
  int register_file(const std::filesystem::path& host_path, std::string_view file_name = {});
  void unregister_all();
  int registered_count() const;

  // Selects font number (1-based); false when there is no such font.
  bool select(int number);
  bool has_selection() const;
  FontMetrics metrics() const;

  // Draws text with its cell's top-left at (x, y) in colour, only the
  // glyphs' own pixels, clipped to the clip rectangle (inclusive).
  // Returns the advance width in pixels.
  int draw(VgaSurface& surface, int x, int y, std::uint8_t colour, std::string_view text,
           int clip_x1, int clip_y1, int clip_x2, int clip_y2) const;
  int text_width(std::string_view text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
