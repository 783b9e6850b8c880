#pragma once
// Printer byte streams made the way DM PRINT makes them, from screens given
// as 640 x 480 colour indices: the set-up string, each page's half-sheet
// spacing and bands, the form feeds.

#include <cstdint>
#include <vector>

namespace testing_support {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
// Band b covers screen rows 8b + 1 to 8b + 8; bands 0 to 53 are printed.
inline constexpr int kPrintedBands = 54;
inline constexpr int kLeftMarginColumns = 178;

using ScreenPixels = std::vector<std::uint8_t>;  // rows top down, kScreenWidth a row

std::vector<std::uint8_t> ScoreSetUp();

// Bands first_band up to end_band - 1 of the screen.
void AppendBands(std::vector<std::uint8_t>& out, const ScreenPixels& screen, int first_band,
                 int end_band);

// Page number page (from 1) as the top or bottom half of a sheet, with the
// form feed after an even page.
void AppendScorePage(std::vector<std::uint8_t>& out, const ScreenPixels& screen, int page);

// A whole print of these pages: set-up, the pages, the closing form feed.
std::vector<std::uint8_t> ScoreStream(const std::vector<ScreenPixels>& pages);

}  // namespace testing_support
