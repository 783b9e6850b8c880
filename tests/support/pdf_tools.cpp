/*
 * Looks into PDF files by running Poppler's tools through the shell and parsing what they print or
 * write. A tool that fails becomes nullopt or -1, never a partial result.
 */
#include "support/pdf_tools.h"

#include <cstdio>
#include <fstream>

#include "support/program_run.h"

namespace testing_support {
namespace {

// Paths here come from the tests' own temporary directories.
std::string Quoted(const std::filesystem::path& path) {
  std::string quoted = path.string();
  // Inside single quotes the shell leaves spaces and $ alone; the path itself must hold no single
  // quote.
  quoted.insert(0, 1, '\'');
  quoted.push_back('\'');
  return quoted;
}

// Gives the command's standard output only if it exits with 0; a failing or missing tool yields
// nullopt even when it printed something.
std::optional<std::string> Output(const std::string& command) {
  const std::string quiet = command + " 2>/dev/null";
  std::FILE* pipe = ::popen(quiet.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> PdfInfo(const std::filesystem::path& pdf) {
  return Output("pdfinfo " + Quoted(pdf));
}

int PdfPageCount(const std::filesystem::path& pdf) {
  const auto info = PdfInfo(pdf);
  if (!info) return -1;
  const auto at = info->find("Pages:");
  if (at == std::string::npos) return -1;
  // Skips the 6 characters of "Pages:"; stoi then passes the blanks and stops at the line end, so
  // "Pages:   12" gives 12.
  return std::stoi(info->substr(at + 6));
}

std::optional<GrayImage> RenderPdfPage(const std::filesystem::path& pdf, int page, int dpi, int x,
                                       int y, int width, int height) {
  TempDir dir;
  std::string command = "pdftoppm -gray -singlefile";
  const auto option = [&command](const char* name, int value) {
    command.append(" -").append(name).append(" ").append(std::to_string(value));
  };
  option("r", dpi);
  // The same first and last page limits the run to one page.
  option("f", page);
  option("l", page);
  if (width > 0) {
    option("x", x);
    option("y", y);
    option("W", width);
    option("H", height);
  }
  // pdftoppm adds ".pgm" to this output name itself.
  command.append(" ").append(Quoted(pdf)).append(" ").append(Quoted(dir.path() / "page"));
  if (!Output(command)) return std::nullopt;

  std::ifstream in(dir.path() / "page.pgm", std::ios::binary);
  std::string magic;
  int max_value = 0;
  GrayImage image;
  in >> magic >> image.width >> image.height >> max_value;
  // One whitespace byte ends the header and >> leaves it unread; kept, it would shift every pixel
  // by one.
  in.get();
  // P5 with maximum 255 means binary gray at one byte a pixel, the layout GrayImage holds.
  if (!in || magic != "P5" || max_value != 255) return std::nullopt;
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  // A short read sets the stream's fail state, so a truncated image is refused.
  if (!in) return std::nullopt;
  return image;
}

}  // namespace testing_support
