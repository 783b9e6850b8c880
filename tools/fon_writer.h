#pragma once
// Windows bitmap fonts: FNT 3.0 font resources, and the .FON file that
// carries them (a 16-bit NE executable with a FONTDIR resource and one FONT
// resource per font, behind an MZ stub).

#include <cstdint>
#include <string>
#include <vector>

namespace fon {

struct Glyph {
  int width = 0;                     // advance and cell width, pixels
  std::vector<std::uint8_t> pixels;  // width x cell height, row by row, 0 or 1
};

struct Font {
  std::string face_name;
  std::string copyright;  // at most 59 characters
  int points = 0;         // at 96 dpi
  int ascent = 0;         // cell top to baseline
  int height = 0;         // cell height
  int internal_leading = 0;
  int weight = 400;
  int first_char = 32;
  int default_char = '?';
  int average_width = 0;
  std::vector<Glyph> glyphs;  // first_char onward, one per code
};

// One font as a Windows 3.0 FNT resource.
std::vector<std::uint8_t> EncodeFnt(const Font& font);

// A whole .FON file holding the fonts in order. The module name goes in the
// resident name table, the description ("FONTRES ...") in the non-resident one.
std::vector<std::uint8_t> EncodeFon(const std::vector<Font>& fonts, const std::string& module_name,
                                    const std::string& description);

}  // namespace fon
