/*
 * Lays printer sheets out as PDF pages through cairo, scaling paper units to points and handing
 * the bytes to the caller's writer as cairo produces them. Errors stay latched in the cairo
 * context and surface, so the page loop runs unchecked and both statuses are read after it.
 */
#include "peripherals/printer/sheet_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>

namespace peripherals {
namespace {

// A unit is 1/60 point: a sheet 36720 units wide comes to 612 points.
constexpr double kPointsPerUnit = 72.0 / kPaperUnitsPerInch;

struct SurfaceCloser {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextCloser {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

cairo_status_t WriteToCaller(void* closure, const unsigned char* data, unsigned int length) {
  const auto& write = *static_cast<const PdfBytesWriter*>(closure);
  return write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// A closed path of one point at the dot's centre: stroked with round caps
// it is a filled circle of the line's width, in a few bytes a dot.
void DrawSheet(cairo_t* cr, const Sheet& sheet) {
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, kPinMarkDiameterUnits * kPointsPerUnit);
  for (const Dot& dot : sheet.dots) {
    const double x = dot.x_units * kPointsPerUnit;
    const double y = dot.y_units * kPointsPerUnit;
    cairo_move_to(cr, x, y);
    cairo_close_path(cr);
  }
  // One stroke paints all the sheet's marks and clears the path, so the next sheet starts empty.
  cairo_stroke(cr);
}

}  // namespace

bool RenderSheetsPdf(const std::vector<const Sheet*>& sheets, const PdfBytesWriter& write,
                     std::string& error) {
  if (sheets.empty()) {
    error = "no sheets to lay out";
    return false;
  }
  const Sheet& first = *sheets.front();
  // Declared before the surface, so destroyed after it: closing the surface can still write, even
  // on an early return.
  PdfBytesWriter writer = write;
  std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(cairo_pdf_surface_create_for_stream(
      &WriteToCaller, &writer, first.width_units * kPointsPerUnit,
      first.height_units * kPointsPerUnit));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "KivoPlay score");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "KivoPlay");
  std::unique_ptr<cairo_t, ContextCloser> cr(cairo_create(surface.get()));
  for (const Sheet* sheet : sheets) {
    // Cairo takes a page's size only before anything is drawn on it.
    cairo_pdf_surface_set_size(surface.get(), sheet->width_units * kPointsPerUnit,
                               sheet->height_units * kPointsPerUnit);
    DrawSheet(cr.get(), *sheet);
    cairo_show_page(cr.get());
  }
  const cairo_status_t drawn = cairo_status(cr.get());
  cr.reset();
  if (drawn != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(drawn);
    return false;
  }
  // Finishing writes out the rest of the document, so a refused write may show only in the status
  // read afterwards.
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace peripherals
