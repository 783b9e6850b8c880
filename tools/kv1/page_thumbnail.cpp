/*
 * Draws one page of a song through a player session and writes its screen as a PNG, either pixel
 * for pixel with its palette or scaled to a width in full colour. The image is first encoded into
 * memory and reaches the output path only when that has succeeded.
 */
#include "page_thumbnail.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/video/png_io.h"
#include "memory_file.h"
#include "player_session.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3, rows top down
};

// Each new pixel is the average colour of the screen pixels it covers.
RgbImage ScaledScreen(const host::IndexedImage& screen, int width) {
  RgbImage out;
  out.width = width;
  // Keeps the proportions, rounded to the nearest: 320 by 200 at width 100 gives 20160 / 320 = 63.
  // At least one row is left for a very small width.
  out.height = std::max(1, (width * screen.height + screen.width / 2) / screen.width);
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  // The screen's pixels under each one: at least one, so that it grows too.
  const auto span = [](int i, int to, int from) {
    // From 320 to 100, pixel 0 covers columns 0 to 2 and pixel 1 covers 3 to 5. From 320 to 640,
    // pixels 0 and 1 both take column 0.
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
      // Never 0, as each span holds at least one pixel; adding half of it below rounds the
      // average.
      const unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      std::uint8_t* pixel = &out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3];
      for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

bool WriteScaledPng(const char* file, const host::IndexedImage& screen, int width) {
  const RgbImage image = ScaledScreen(screen, width);
  return host::WriteRgbPng(file, image.width, image.height, image.rgb, false);
}

}  // namespace

void WriteOnePagePng(const std::filesystem::path& song, const std::filesystem::path& fonts,
                     const std::filesystem::path& output, int page, std::optional<int> size_px) {
  SessionOptions options;
  options.song = song;
  options.fonts = fonts;
  PlayerSession session(options);
  // The number of pages is known only once the session has loaded the song.
  if (page > session.last_page()) {
    throw ConvertError(song.string() + ": no page " + std::to_string(page) +
                       " (its pages are 1 to " + std::to_string(session.last_page()) + ")");
  }
  const host::IndexedImage screen = session.page_screen(page);
  const auto bytes = BytesWrittenBy([&](const char* file) {
    return size_px ? WriteScaledPng(file, screen, *size_px) : host::WriteIndexedPng(file, screen);
  });
  if (!bytes) throw ConvertError(output.string() + ": cannot write it");
  WriteWholeFile(output, *bytes);
}

}  // namespace kv1tool
