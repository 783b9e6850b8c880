/*
 * Stands in for the font store with no fonts: registering adds none, selecting fails and drawing
 * reports zero width.
 */
#include "pc/vga_fonts.h"

namespace pc {

// Placeholder until the font reader lands.
struct VgaFonts::Impl {};

VgaFonts::VgaFonts() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
VgaFonts::~VgaFonts() = default;
int VgaFonts::register_file(const std::filesystem::path&) { return 0; }
void VgaFonts::unregister_all() {}
int VgaFonts::registered_count() const { return 0; }
bool VgaFonts::select(int) { return false; }
bool VgaFonts::has_selection() const { return false; }
FontMetrics VgaFonts::metrics() const { return {}; }
int VgaFonts::draw(VgaSurface&, int, int, std::uint8_t, std::string_view, int, int, int,
                   int) const {
  return 0;
}
int VgaFonts::text_width(std::string_view) const { return 0; }

}  // namespace pc
