/*
 * Turns indexed screens into PDF pages with cairo. Each screen is expanded to a temporary RGB
 * surface, painted over a whole page and released before the next. The document's status is read
 * once, after it has been finished.
 */
#include "host/video/screens_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>

namespace host {
namespace {

// The screen in cairo's 32-bit RGB layout.
cairo_surface_t* SurfaceOf(const IndexedImage& screen) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, screen.width, screen.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < screen.height; ++y) {
    // The stride counts bytes and may exceed width * 4, so the row is found by bytes before the
    // cast to pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < screen.width; ++x) {
      const std::uint8_t index =
          screen.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(screen.width) +
                         static_cast<std::size_t>(x)];
      // An index beyond the palette becomes black. The conditional yields a temporary copy, which
      // the reference keeps alive.
      const auto& rgb = index < screen.palette.size() ? screen.palette[index]
                                                      : std::array<std::uint8_t, 3>{0, 0, 0};
      // Red 255, green 128, blue 0 gives 0xFF8000.
      row[x] = (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
  }
  // Tells cairo that the pixels were changed behind its back.
  cairo_surface_mark_dirty(surface);
  return surface;
}

}  // namespace

bool WriteScreensPdf(const std::filesystem::path& path, const std::vector<IndexedImage>& screens,
                     std::string& error) {
  if (screens.empty()) {
    error = "no pages to write";
    return false;
  }
  cairo_surface_t* pdf =
      cairo_pdf_surface_create(path.c_str(), kScreenPdfPageWidthPt, kScreenPdfPageHeightPt);
  cairo_t* cr = cairo_create(pdf);
  for (const IndexedImage& screen : screens) {
    cairo_surface_t* image = SurfaceOf(screen);
    cairo_save(cr);
    // For 640 x 480 both factors are 1.125 points a pixel. The surrounding save and restore keep
    // the scale from building up over the pages.
    cairo_scale(cr, kScreenPdfPageWidthPt / screen.width, kScreenPdfPageHeightPt / screen.height);
    cairo_set_source_surface(cr, image, 0, 0);
    // The filter belongs to the source pattern, so it is set after the source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_show_page(cr);
    cairo_surface_destroy(image);
  }
  cairo_destroy(cr);
  // Finishing writes out the rest of the document, so the status is read afterwards, but before
  // the surface is destroyed.
  cairo_surface_finish(pdf);
  const cairo_status_t status = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot write ") + path.string() + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace host
