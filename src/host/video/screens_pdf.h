#pragma once
// Screens as the pages of a PDF document: each 640 x 480 screen one page of
// 720 x 540 points (10 x 7.5 inches), scaled up without smoothing so that
// every pixel stays a sharp square.

#include <filesystem>
#include <string>
#include <vector>

#include "host/video/png_io.h"

namespace host {

inline constexpr double kScreenPdfPageWidthPt = 720.0;
inline constexpr double kScreenPdfPageHeightPt = 540.0;

// False, with the reason in error, when there are no screens or the file
// cannot be written.
bool WriteScreensPdf(const std::filesystem::path& path, const std::vector<IndexedImage>& screens,
                     std::string& error);

}  // namespace host
