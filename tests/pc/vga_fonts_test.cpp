/*
 * Checks the built font file from two sides: through the font class, which registers, selects,
 * measures and draws, and byte by byte as an NE executable. Fonts are numbered from 1 in the order
 * they were registered, and metrics, widths and drawing refer to the font selected last, so a
 * select has to come before them. The layout test ties the fonts to fixed screen positions, so a
 * change to the font's sizes shows up there as text that no longer fits. The failure tests make
 * their own damaged files in a temporary directory and remove it at the end.
 */
#include "pc/devices/vga_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kFontFile = KIVOPLAY_BUILD_DIR "/tessary.fon";

// A file that can't be opened gives an empty vector, not an error, so callers that need content
// must check the size.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 16-bit value: bytes 4D 5A give 0x5A4D. The at() calls throw past the end,
// so a bad offset in the file fails the test instead of reading stray memory.
unsigned Word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8);
}

class VgaFontsTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, so the tests can use fonts 1 to 4 without checking
  // that they exist.
  void SetUp() override { ASSERT_GE(fonts.register_file(kFontFile), 4); }

  // Leaves the font selected, and the layout test relies on it: a metrics() call after width_in
  // describes the font measured last. The check is EXPECT because ASSERT can't be used in a
  // function that returns a value.
  int width_in(int font, const std::string& text) {
    EXPECT_TRUE(fonts.select(font));
    return fonts.text_width(text);
  }

  pc::VgaFonts fonts;
  pc::VgaSurface surface;
};

TEST_F(VgaFontsTest, FontsCarryTheirMetrics) {
  ASSERT_TRUE(fonts.select(2));
  const pc::FontMetrics text = fonts.metrics();
  EXPECT_EQ(text.face_name, "KivoPlay Sans");
  EXPECT_GE(text.height, 16);
  EXPECT_LE(text.height, 18);
  EXPECT_GT(text.ascent, text.height / 2);
  EXPECT_LT(text.ascent, text.height);
  EXPECT_EQ(text.fixed_width, 0);  // proportional
  EXPECT_GT(text.average_width, 0);

  int previous_height = 0;
  for (int font = 1; font <= 4; ++font) {
    ASSERT_TRUE(fonts.select(font));
    // Strictly greater, so the order of the fonts in the file matters, not just their sizes.
    EXPECT_GT(fonts.metrics().height, previous_height) << "font " << font;
    previous_height = fonts.metrics().height;
  }
  EXPECT_GE(previous_height, 44);  // the display font
  EXPECT_LE(previous_height, 52);
}

// The program's texts must fit the places it draws them in.
TEST_F(VgaFontsTest, TheProgramsTextsFitTheirPlaces) {
  const std::vector<std::string> help = {"Press ALT-F to open the FEATURES menu",
                                         "  Select CONFIGURE to tell this program",
                                         "  about your machine.  Try the speaker.",
                                         "  From the menu select OPEN to choose",
                                         "  from available songs.  Use the Tab",
                                         "  key to toggle between drive/directory",
                                         "  or song selection.  PLAY for music.",
                                         "Page Up or Page Down to select various",
                                         "  pages of the current song.",
                                         "Escape to quit playing the music or any",
                                         "  activity, including the program.",
                                         "Read the file HELP.TXT for more help."};
  for (const auto& line : help) EXPECT_LT(90 + width_in(2, line), 408) << line;
  ASSERT_TRUE(fonts.select(2));
  EXPECT_LE(fonts.metrics().height, 25);  // help lines are 25 apart

  for (const char* item :
       {"FEATURES", "OPEN", "HELP", "PLAY", "PLAY MANY", "CONFIGURE", "DM PRINT", "ABOUT"}) {
    EXPECT_LT(525 + width_in(2, item), 633) << item;  // inside the 130 x 30 box
  }
  // Font 2 is still selected from the menu items above; the text starts 4 pixels down in a box 30
  // high.
  EXPECT_LT(4 + fonts.metrics().height, 30);
  EXPECT_LT(165 + width_in(2, "Do you REALLY want to quit now?"), 480);

  EXPECT_LE(90 + width_in(3, " The Kivo Music Editor"), 415);
  EXPECT_LE(90 + width_in(3, "          and Player "), 415);
  EXPECT_LE(100 + fonts.metrics().height, 150);

  EXPECT_LT(120 + width_in(4, "KivoPlay"), 640);
  EXPECT_LT(220 + width_in(4, "Music Player"), 640);
  EXPECT_LE(140 + fonts.metrics().height, 200);  // the two title lines do not overlap
}

TEST_F(VgaFontsTest, DrawsOnlyTheGlyphsPixelsInTheColourInsideTheCell) {
  ASSERT_TRUE(fonts.select(2));
  const int width = fonts.text_width("KivoPlay");
  const int height = fonts.metrics().height;
  EXPECT_EQ(fonts.draw(surface, 100, 50, 14, "KivoPlay", 0, 0, 639, 479), width);
  int set = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      // A new surface is all 0, so what isn't 0 was drawn by the call above.
      if (surface.pixel(x, y) == 0) continue;
      ++set;
      EXPECT_EQ(surface.pixel(x, y), 14);
      EXPECT_TRUE(x >= 100 && x < 100 + width && y >= 50 && y < 50 + height) << x << "," << y;
    }
  }
  EXPECT_GT(set, 40);
  EXPECT_LT(set, width * height / 2);  // 1-bit glyphs, not filled cells
}

TEST_F(VgaFontsTest, DrawingIsClippedToTheRectangleAndTheScreen) {
  ASSERT_TRUE(fonts.select(4));
  fonts.draw(surface, 100, 50, 9, "WWW", 110, 60, 130, 70);
  int inside = 0;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      if (surface.pixel(x, y) == 0) continue;
      EXPECT_TRUE(x >= 110 && x <= 130 && y >= 60 && y <= 70) << x << "," << y;
      ++inside;
    }
  }
  // Keeps the loop above from passing merely because nothing was drawn.
  EXPECT_GT(inside, 0);
  // Off every edge of the screen: nothing written out of bounds.
  fonts.draw(surface, -20, -30, 9, "Music Player", -100, -100, 900, 900);
  // The rectangle reaches beyond the screen on all sides, so the screen's own bounds have to do
  // the clipping. There is nothing to compare: the test is that the call survives.
  fonts.draw(surface, 600, 460, 9, "Music Player", -100, -100, 900, 900);
}

TEST_F(VgaFontsTest, RegisteringAgainAddsFontsAndUnregisteringDropsThem) {
  const int first = fonts.registered_count();
  // The return value counts the fonts added by this call, not the total, and a file already
  // registered is not recognised as a duplicate.
  EXPECT_EQ(fonts.register_file(kFontFile), first);
  EXPECT_EQ(fonts.registered_count(), 2 * first);
  ASSERT_TRUE(fonts.select(fonts.registered_count()));
  EXPECT_FALSE(fonts.select(0));
  EXPECT_FALSE(fonts.select(fonts.registered_count() + 1));

  fonts.unregister_all();
  EXPECT_EQ(fonts.registered_count(), 0);
  EXPECT_FALSE(fonts.has_selection());
  EXPECT_FALSE(fonts.select(2));
  EXPECT_EQ(fonts.text_width("KivoPlay"), 0);
  EXPECT_EQ(fonts.draw(surface, 10, 10, 15, "KivoPlay", 0, 0, 639, 479), 0);
  EXPECT_EQ(surface.pixel(12, 20), 0);
}

TEST(VgaFontsFiles, MissingJunkAndOutlineFontFilesRegisterNothing) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kivoplay_vga_fonts_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "junk.fon", std::ios::binary) << "MZ this is not a font file at all";
  std::vector<std::uint8_t> truncated = ReadFile(kFontFile);
  // A third of the file keeps a genuine start but loses the rest.
  truncated.resize(truncated.size() / 3);
  std::ofstream(dir / "cut.fon", std::ios::binary)
      .write(reinterpret_cast<const char*>(truncated.data()),
             static_cast<std::streamsize>(truncated.size()));

  pc::VgaFonts fonts;
  for (const std::filesystem::path& path :
       {dir / "missing.fon", dir / "junk.fon", dir / "cut.fon",
        std::filesystem::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}) {
    // Zero and negative results both count as failure. Where the outline font isn't installed, its
    // path is simply one more missing file.
    EXPECT_LE(fonts.register_file(path), 0) << path;
    EXPECT_EQ(fonts.registered_count(), 0) << path;
  }
  std::filesystem::remove_all(dir);
}

// Windows finds a .FON file's fonts through its FONTDIR resource; FreeType
// does not need it, so check it by hand.
TEST(VgaFontsFiles, TheFontFileIsAnNeExecutableWithAFontDirectory) {
  const std::vector<std::uint8_t> file = ReadFile(kFontFile);
  ASSERT_GT(file.size(), 0x40u);
  ASSERT_EQ(Word(file, 0), 0x5A4Du);  // "MZ"
  // The NE header's position is a 32-bit value at 0x3C, put together from two words; the size
  // check above covers these reads.
  const std::size_t ne = Word(file, 0x3C) | (Word(file, 0x3E) << 16);
  ASSERT_EQ(Word(file, ne), 0x454Eu);  // "NE"
  // The resource table's offset is relative to the NE header, not to the start of the file.
  std::size_t at = ne + Word(file, ne + 0x24);
  const unsigned shift = Word(file, at);
  at += 2;
  std::size_t fontdir = 0;
  unsigned font_count = 0;
  for (unsigned type = Word(file, at); type != 0; type = Word(file, at)) {
    const unsigned count = Word(file, at + 2);
    // Resource offsets are stored in units of 1 << shift: a stored 0x20 with a shift of 4 means
    // byte 0x200. The word at + 8 belongs to the first resource of the type.
    if (type == 0x8007) fontdir = std::size_t{Word(file, at + 8)} << shift;
    if (type == 0x8008) font_count = count;
    // A type record is 8 bytes followed by 12 for each resource, so a type with 4 resources takes
    // 56. A type of 0 ends the table.
    at += 8 + 12 * count;
  }
  EXPECT_GE(font_count, 4u);
  ASSERT_NE(fontdir, 0u);
  EXPECT_EQ(Word(file, fontdir), font_count);
  // The first entry: its ordinal, a FNT 3.0 header, device and face names.
  EXPECT_EQ(Word(file, fontdir + 2), 1u);
  EXPECT_EQ(Word(file, fontdir + 4), 0x0300u);
  // Skips the directory's 2-byte count, the entry's 2-byte ordinal and its 113 fixed bytes; the
  // zero-terminated names follow.
  const char* names = reinterpret_cast<const char*>(file.data() + fontdir + 4 + 113);
  EXPECT_STREQ(names, "");
  EXPECT_STREQ(names + 1, "KivoPlay Sans");
}

}  // namespace
