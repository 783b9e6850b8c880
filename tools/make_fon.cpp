// make_fon SRC.ttf OUT.fon: rasterises an outline font at the four sizes the
// program uses into 1-bit Windows bitmap fonts and writes them as a .FON file.
//   font 1  small
//   font 2  ordinary text: panels, menus, dialogs
//   font 3  panel titles
//   font 4  the title screen's display lines

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fon_writer.h"

namespace {

struct SizeChoice {
  int pixels_per_em = 0;
};

// Chosen so that the longest help line, the menu words, the About title and
// "Music Player" fit their places on the 640 x 480 screen.
constexpr SizeChoice kSizes[] = {{10}, {14}, {22}, {40}};

constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;

const char kFaceName[] = "KivoPlay Sans";
const char kCopyright[] = "KivoPlay Sans, from DejaVu Sans (Bitstream Vera licence)";

int CeilPixels(FT_Pos v) { return static_cast<int>((v + 63) >> 6); }

bool Rasterise(FT_Face face, const SizeChoice& size, fon::Font& font) {
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size.pixels_per_em)) != 0) return false;
  font.face_name = kFaceName;
  font.copyright = kCopyright;
  font.ascent = CeilPixels(face->size->metrics.ascender);
  font.height = font.ascent + CeilPixels(-face->size->metrics.descender);
  font.internal_leading = std::max(0, font.height - size.pixels_per_em);
  font.points = (size.pixels_per_em * 72 + 48) / 96;
  font.first_char = kFirstChar;
  font.default_char = '?';

  for (int code = kFirstChar; code <= kLastChar; ++code) {
    // Monochrome hinting and rendering: the fonts are 1-bit, no grey levels.
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) !=
        0) {
      return false;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    fon::Glyph g;
    g.width = static_cast<int>((slot->advance.x + 32) >> 6);
    g.pixels.assign(static_cast<std::size_t>(g.width * font.height), 0);
    // A bitmap font has no bearings: keep the ink inside the advance cell,
    // nudging glyphs that overhang it (such as 'j') back in.
    const int ink_width = static_cast<int>(bm.width);
    int left = std::max(0, slot->bitmap_left);
    if (left + ink_width > g.width) left = std::max(0, g.width - ink_width);
    const int top = font.ascent - slot->bitmap_top;
    for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
      const int y = top + row;
      if (y < 0 || y >= font.height) continue;
      const unsigned char* line = bm.buffer + row * bm.pitch;
      for (int col = 0; col < ink_width; ++col) {
        const int x = left + col;
        if (x >= g.width) break;
        if ((line[col / 8] & (0x80 >> (col % 8))) != 0) {
          g.pixels[static_cast<std::size_t>(y * g.width + x)] = 1;
        }
      }
    }
    font.glyphs.push_back(std::move(g));
  }
  // Windows takes the width of 'x' as a font's average width.
  font.average_width = font.glyphs['x' - kFirstChar].width;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_fon SRC.ttf OUT.fon\n");
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0) {
    std::fprintf(stderr, "make_fon: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<fon::Font> fonts;
  for (const SizeChoice& size : kSizes) {
    fon::Font font;
    if (!Rasterise(face, size, font)) {
      std::fprintf(stderr, "make_fon: cannot rasterise %s at %d pixels\n", argv[1],
                   size.pixels_per_em);
      return 1;
    }
    fonts.push_back(std::move(font));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  std::string description = "FONTRES 100,96,96 : KivoPlay Sans";
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    description += i == 0 ? ' ' : ',';
    description += std::to_string(fonts[i].points);
  }
  const std::vector<std::uint8_t> file = fon::EncodeFon(fonts, "TESSARY", description);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "make_fon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
