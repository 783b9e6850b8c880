#include "page_thumbnail.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "memory_file.h"
#include "player_session.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

// libpng's errors come back here by longjmp: nothing of this frame changes
// after the setjmp.
bool WriteRows(png_structp png, png_infop info, std::FILE* out, const RgbImage& image) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3);
  }
  png_write_end(png, nullptr);
  return true;
}

bool WriteRgbPng(const char* file, const RgbImage& image) {
  std::FILE* out = std::fopen(file, "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  const bool written = info != nullptr && WriteRows(png, info, out, image);
  png_destroy_write_struct(&png, &info);
  return std::fclose(out) == 0 && written;
}

}  // namespace

RgbImage ScaledScreen(const host::IndexedImage& screen, int width) {
  RgbImage out;
  out.width = width;
  out.height = std::max(1, (width * screen.height + screen.width / 2) / screen.width);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // The screen's pixels under each one: at least one, so that it grows too.
  const auto span = [](int i, int to, int from) {
    const int first = i * from / to;
    return std::pair{first, std::max(first + 1, (i + 1) * from / to)};
  };
  for (int y = 0; y < out.height; ++y) {
    const auto [y0, y1] = span(y, out.height, screen.height);
    for (int x = 0; x < out.width; ++x) {
      const auto [x0, x1] = span(x, out.width, screen.width);
      unsigned sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const auto& colour =
              screen.palette[screen.indices[static_cast<std::size_t>(sy) * screen.width + sx]];
          for (int c = 0; c < 3; ++c) sum[c] += colour[c];
        }
      }
      const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      std::uint8_t* pixel = &out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3];
      for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

void WriteOnePagePng(const std::filesystem::path& song, const std::filesystem::path& fonts,
                     const std::filesystem::path& output, int page, std::optional<int> size_px) {
  SessionOptions options;
  options.song = song;
  options.fonts = fonts;
  PlayerSession session(options);
  if (page > session.last_page()) {
    throw ConvertError(song.string() + ": no page " + std::to_string(page) +
                       " (its pages are 1 to " + std::to_string(session.last_page()) + ")");
  }
  const host::IndexedImage screen = session.page_screen(page);
  const auto bytes = BytesWrittenBy([&](const char* file) {
    return size_px ? WriteRgbPng(file, ScaledScreen(screen, *size_px))
                   : host::WriteIndexedPng(file, screen);
  });
  if (!bytes) throw ConvertError(output.string() + ": cannot write it");
  WriteWholeFile(output, *bytes);
}

}  // namespace kv1tool
