#pragma once
// Words the graphics service and the rasteriser share.

#include <string_view>

namespace pc {

// How much of a drawing reached the screen.
enum class DrawOutcome { kDrawn, kClipped, kNothing };

// How an image combines with the screen.
enum class ImageAction { kOr, kAnd, kPreset, kPset, kXor };

struct FontMetrics {
  int ascent = 0;       // cell top to baseline
  int height = 0;       // cell height
  int fixed_width = 0;  // 0 for proportional fonts
  int average_width = 0;
  std::string_view face_name;
  std::string_view file_name;  // as given when the font was registered
};

}  // namespace pc
