// Writes the window's icon as PNG files at the sizes a desktop's icon theme
// takes: OUTPUT_DIR/SIZE/kivoplay.png.

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/video/window_icon.h"

namespace {

// libpng's errors come back here by longjmp: nothing of this frame changes
// after the setjmp.
bool WriteRows(png_structp png, png_infop info, std::FILE* out, const std::vector<png_byte>& rgba,
               int size_px) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size_px), static_cast<png_uint_32>(size_px), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size_px; ++y) {
    png_write_row(png, rgba.data() + static_cast<std::size_t>(y) * size_px * 4);
  }
  png_write_end(png, nullptr);
  return true;
}

bool WriteIcon(const std::filesystem::path& path, int size_px) {
  const host::WindowIcon icon = host::PaintWindowIcon(size_px);
  std::vector<png_byte> rgba;
  for (const std::uint32_t argb : icon.argb) {
    for (const int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<png_byte>(argb >> shift));
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  const bool written = info != nullptr && WriteRows(png, info, out, rgba, size_px);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons OUTPUT_DIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size_px = std::stoi(argv[i]);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / std::to_string(size_px);
    std::filesystem::create_directories(dir);
    if (!WriteIcon(dir / "kivoplay.png", size_px)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", (dir / "kivoplay.png").c_str());
      return 1;
    }
  }
  return 0;
}
