// Writes the window's icon as PNG files at the sizes a desktop's icon theme
// takes: OUTPUT_DIR/SIZE/kivoplay.png.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "host/video/window_icon.h"

namespace {

// The pixels are packed as 0xAARRGGBB and go to the PNG writer as R, G, B, A bytes, so the top
// byte, alpha, is shifted out last: 0x80FF4020 becomes FF 40 20 80.
bool WriteIcon(const std::filesystem::path& path, int size_px) {
  const host::WindowIcon icon = host::PaintWindowIcon(size_px);
  std::vector<std::uint8_t> rgba;
  for (const std::uint32_t argb : icon.argb) {
    for (const int shift : {16, 8, 0, 24}) rgba.push_back(static_cast<std::uint8_t>(argb >> shift));
  }
  return host::WriteRgbPng(path, size_px, size_px, rgba, true);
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
    // Makes OUTPUT_DIR too when it is missing and accepts folders left by an earlier run. Icons
    // written before a failing size stay on disk.
    std::filesystem::create_directories(dir);
    if (!WriteIcon(dir / "kivoplay.png", size_px)) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", (dir / "kivoplay.png").c_str());
      return 1;
    }
  }
  return 0;
}
