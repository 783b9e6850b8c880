#include "pc/devices/teletype.h"

#include <cstddef>

namespace pc {
namespace {

// The machine's own character set, made at build time: 8 x 16 cells for
// code points 32 to 126, then a box shown for every other code.
constexpr std::uint8_t kRomFont[][kTeletypeCellHeight] = {
#include "rom_font_8x16.inc"
};
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;
constexpr std::size_t kBoxCell = kLastChar - kFirstChar + 1;
static_assert(std::size(kRomFont) == kBoxCell + 1);

const std::uint8_t* CellOf(unsigned char c) {
  return kRomFont[c >= kFirstChar && c <= kLastChar ? c - kFirstChar : kBoxCell];
}

}  // namespace

void Teletype::write(VgaSurface& surface, std::string_view text, std::uint8_t colour) {
  for (const char c : text) put_char(surface, static_cast<unsigned char>(c), colour);
  surface.touch();
}

void Teletype::put_char(VgaSurface& surface, unsigned char c, std::uint8_t colour) {
  switch (c) {
    case '\a':
      return;
    case '\b':
      if (column_ > 0) --column_;
      return;
    case '\r':
      column_ = 0;
      return;
    case '\n':
      // DOS text output turns a line feed into carriage return and line feed.
      column_ = 0;
      line_feed(surface);
      return;
    default:
      break;
  }
  // In graphics modes the BIOS writes the whole cell: the glyph in the
  // colour, the rest of the cell in colour 0.
  const std::uint8_t* rows = CellOf(c);
  const int x0 = column_ * kTeletypeCellWidth;
  const int y0 = row_ * kTeletypeCellHeight;
  for (int y = 0; y < kTeletypeCellHeight; ++y) {
    for (int x = 0; x < kTeletypeCellWidth; ++x) {
      const bool set = (rows[y] & (0x80u >> x)) != 0;
      surface.set_pixel(x0 + x, y0 + y, set ? colour : 0);
    }
  }
  if (++column_ >= kTeletypeColumns) {
    column_ = 0;
    line_feed(surface);
  }
}

void Teletype::line_feed(VgaSurface& surface) {
  if (row_ < kTeletypeRows - 1) {
    ++row_;
    return;
  }
  // At the bottom the whole screen moves up one text row.
  for (int y = 0; y < kScreenHeight; ++y) {
    const int from = y + kTeletypeCellHeight;
    for (int x = 0; x < kScreenWidth; ++x) {
      surface.set_pixel(x, y, from < kScreenHeight ? surface.pixel(x, from) : 0);
    }
  }
}

}  // namespace pc
