// make_rom_font SRC.ttf OUT.inc: rasterises a monospaced outline font into
// 8 x 16 1-bit cells for code points 32 to 126, plus a box for every other
// code, written as C++ initialisers: one brace-enclosed row of 16 bytes a
// character (one byte a pixel row, bit 7 the leftmost pixel).

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <fstream>

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kBaselineRow = 12;  // four rows left for descenders
constexpr int kPixelsPerEm = 13;  // a monospaced advance of 8 pixels
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;

using Cell = std::array<unsigned, kCellHeight>;

bool RenderCell(FT_Face face, int code, Cell& cell) {
  cell.fill(0);
  if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  const int width = static_cast<int>(bm.width);
  // Centre the ink in the cell; the advance is 8 pixels anyway.
  const int left = (kCellWidth - width) / 2;
  const int top = kBaselineRow - slot->bitmap_top;
  for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
    const int y = top + row;
    if (y < 0 || y >= kCellHeight) continue;
    for (int col = 0; col < width; ++col) {
      const int x = left + col;
      if (x < 0 || x >= kCellWidth) continue;
      if ((bm.buffer[row * bm.pitch + col / 8] & (0x80 >> (col % 8))) != 0) cell[y] |= 0x80u >> x;
    }
  }
  return true;
}

Cell BoxCell() {
  Cell cell{};
  for (int y = 2; y <= 13; ++y) cell[y] = (y == 2 || y == 13) ? 0x7E : 0x42;
  return cell;
}

void WriteCell(std::ofstream& out, const Cell& cell, const char* comment) {
  out << "{";
  for (int y = 0; y < kCellHeight; ++y) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", cell[y]);
    out << hex << (y + 1 < kCellHeight ? ", " : "");
  }
  out << "},  // " << comment << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_rom_font SRC.ttf OUT.inc\n");
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm) != 0) {
    std::fprintf(stderr, "make_rom_font: cannot read %s\n", argv[1]);
    return 1;
  }
  std::ofstream out(argv[2], std::ios::trunc);
  out << "// Made by make_rom_font: 8 x 16 cells for code points 32 to 126, then a box\n"
         "// for every other code. One byte a row, bit 7 the leftmost pixel.\n";
  for (int code = kFirstChar; code <= kLastChar; ++code) {
    Cell cell;
    if (!RenderCell(face, code, cell)) {
      std::fprintf(stderr, "make_rom_font: cannot render code %d\n", code);
      return 1;
    }
    const char comment[] = {'\'', static_cast<char>(code), '\'', '\0'};
    WriteCell(out, cell, comment);
  }
  WriteCell(out, BoxCell(), "any other code");
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (!out) {
    std::fprintf(stderr, "make_rom_font: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
