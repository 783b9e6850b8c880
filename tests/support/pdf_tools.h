#pragma once
// Poppler's command-line tools, to look at PDF files as a reader would.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// pdfinfo's report, or nullopt when it cannot read the file as a PDF.
std::optional<std::string> PdfInfo(const std::filesystem::path& pdf);
// "Pages:" from pdfinfo; -1 when the file is no readable PDF.
int PdfPageCount(const std::filesystem::path& pdf);

struct GrayImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // rows top down, 0 black to 255 white
  std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// One page (from 1) rasterised by pdftoppm at dpi, cut to the rectangle of
// that many pixels from (x, y); the whole page when width is 0.
std::optional<GrayImage> RenderPdfPage(const std::filesystem::path& pdf, int page, int dpi,
                                       int x = 0, int y = 0, int width = 0, int height = 0);

}  // namespace testing_support
