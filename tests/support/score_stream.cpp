/*
 * Builds the printer bytes expected for a set of screens. ScoreStream sends the set-up once, then
 * each page as bands of eight pixel rows, two pages to a sheet.
 */
#include "support/score_stream.h"

namespace testing_support {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

void Append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

}  // namespace

std::vector<std::uint8_t> ScoreSetUp() {
  return {0x00, kEsc, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00,
          0xD8, 0x00, kEsc, 0x33, 0x01, kEsc, 0x6E, 0x02};
}

void AppendBands(std::vector<std::uint8_t>& out, const ScreenPixels& screen, int first_band,
                 int end_band) {
  for (int band = first_band; band < end_band; ++band) {
    // The count is low byte first: B2 00 is 178, the blank margin columns that follow; 80 02 below
    // is 640, the screen width.
    Append(out, {kEsc, 0x4C, 0xB2, 0x00});
    out.insert(out.end(), kLeftMarginColumns, 0x00);
    Append(out, {kEsc, 0x4C, 0x80, 0x02});
    for (int x = 0; x < kScreenWidth; ++x) {
      std::uint8_t column = 0;
      for (int row = 0; row < 8; ++row) {
        const int y = 8 * band + 1 + row;
        // The top row goes to the highest bit: rows 0 and 7 lit give 0x81.
        if (screen[static_cast<std::size_t>(y * kScreenWidth + x)] != 0) column |= 0x80 >> row;
      }
      out.push_back(column);
    }
    Append(out, {0x0D, kEsc, 0x33, 0x0E, 0x0A});
  }
}

void AppendScorePage(std::vector<std::uint8_t>& out, const ScreenPixels& screen, int page) {
  // Pages after the first leave out bands 0 to 3, screen rows 1 to 32.
  const int first_band = page == 1 ? 0 : 4;
  if (page % 2 == 1) {
    Append(out, {kEsc, 0x33, 0xD6, 0x0D, 0x0A, 0x0D, 0x0A});
    AppendBands(out, screen, first_band, kPrintedBands);
  } else {
    Append(out, {kEsc, 0x33, 0x2C, 0x0D, 0x0A});
    AppendBands(out, screen, first_band, kPrintedBands);
    out.push_back(0x0C);
  }
}

std::vector<std::uint8_t> ScoreStream(const std::vector<ScreenPixels>& pages) {
  std::vector<std::uint8_t> out = ScoreSetUp();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    AppendScorePage(out, pages[i], static_cast<int>(i + 1));
  }
  // Ejects a sheet left half filled by an odd last page; after an even one it is a second form
  // feed in a row.
  out.push_back(0x0C);
  return out;
}

}  // namespace testing_support
