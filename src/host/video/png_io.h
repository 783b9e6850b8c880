#pragma once
// Indexed-colour PNG files: screenshots, and the golden images tests compare.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "pc/host_interfaces.h"

namespace host {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;                 // width * height, rows top down
  std::vector<std::array<std::uint8_t, 3>> palette;  // RGB, 1 to 256 entries
};

// The screen as shown: its 640 x 480 indices and the 16 colours of its palette.
IndexedImage CaptureScreen(const pc::VgaSurface& surface);

// Writes an 8-bit palette PNG, making missing parent directories. Reports
// failures on stderr and returns false.
bool WriteIndexedPng(const std::filesystem::path& path, const IndexedImage& image);

// Writes an 8-bit RGB PNG, or RGBA with alpha: bytes holds its rows top
// down, 3 or 4 bytes a pixel. False when it cannot; nothing on stderr.
bool WriteRgbPng(const std::filesystem::path& path, int width, int height,
                 const std::vector<std::uint8_t>& bytes, bool alpha);

// Reads a palette PNG (any bit depth); nullopt (with a line on stderr) when the
// file is missing, broken or not a palette image.
std::optional<IndexedImage> ReadIndexedPng(const std::filesystem::path& path);

class PngScreenshotWriter final : public pc::ScreenshotWriter {
 public:
  void write(const pc::VgaSurface& surface, const std::filesystem::path& path) override;
};

}  // namespace host
