/*
 * Runs the graphics layer's font and text calls against a real font file, with a new machine for
 * each test. The calls are free functions, yet they act on the fixture's machine, so a test calls
 * them and then looks at that machine: ink_box reads the pixels and state() the pen. The order
 * matters: fonts are registered, then one is selected by number, and only then do the font
 * information and GfxOutText work. GfxUnregisterFonts takes both steps back. OutTextPlain goes
 * another way, through the teletype and its text cursor.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "display/gfx_surface.h"
#include "pc/machine.h"

namespace {

// A machine whose drive C: is a fresh directory holding the font file.
class GfxTextTest : public ::testing::Test {
 protected:
  // Called while the constructor's initialisers run, so the drive must be complete before the
  // machine exists. Clearing the directory first drops what an earlier process with the same id
  // may have left. The junk file exists but holds no font, which keeps "invalid" apart from "not
  // found".
  static pc::MachineConfig Config(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(KIVOPLAY_BUILD_DIR "/tessary.fon", dir / "tessary.fon");
    std::ofstream(dir / "junk.fon") << "not a font";
    std::ofstream(dir / "KIVOPLAY.EXE") << "";
    pc::MachineConfig cfg;
    // Index 2 is C:, counting from A: as 0. D: gets no directory, and the missing-file test relies
    // on that.
    cfg.drives[2] = dir;
    cfg.start_directory = dir;
    cfg.program_path = dir / "KIVOPLAY.EXE";
    return cfg;
  }

  // Config needs a finished dir_, which holds because dir_ is declared before machine and members
  // are initialised in declaration order. The process id keeps test processes that run side by
  // side out of each other's files.
  GfxTextTest()
      : dir_(std::filesystem::temp_directory_path() /
             ("kivoplay_gfx_text_test_" + std::to_string(::getpid()))),
        machine(Config(dir_), pc::MachineHost{}) {}
  ~GfxTextTest() override { std::filesystem::remove_all(dir_); }

  pc::GraphicsState& state() { return machine.graphics(); }

  // The bounding box of the pixels that are not colour 0; false when none.
  bool ink_box(int& x1, int& y1, int& x2, int& y2, std::uint8_t& colour) {
    bool any = false;
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x) {
        const std::uint8_t p = machine.vga().pixel(x, y);
        if (p == 0) continue;
        // The first lit pixel seeds the box and the colour, so the caller's starting values don't
        // matter. On a blank screen the arguments keep what they held.
        if (!any) {
          x1 = x2 = x;
          y1 = y2 = y;
          colour = p;
        }
        any = true;
        x1 = std::min(x1, x);
        x2 = std::max(x2, x);
        y1 = std::min(y1, y);
        y2 = std::max(y2, y);
        // Once set, 0xFF stays: a later pixel of the first colour differs from it and sets it
        // again.
        if (p != colour) colour = 0xFF;  // mixed colours
      }
    }
    return any;
  }

  std::filesystem::path dir_;
  pc::Machine machine;
};

TEST_F(GfxTextTest, RegistersTheFontFileByItsBareOrFullDosName) {
  EXPECT_GE(GfxRegisterFonts("tessary.fon"), 4);
  EXPECT_EQ(GfxStatus(), kGfxOk);
  GfxUnregisterFonts();
  EXPECT_GE(GfxRegisterFonts("C:\\TESSARY.FON"), 4);
}

TEST_F(GfxTextTest, AMissingOrBrokenFontFileFails) {
  EXPECT_EQ(GfxRegisterFonts("nofile.fon"), kGfxFontFileNotFound);
  EXPECT_EQ(GfxRegisterFonts("D:\\tessary.fon"), kGfxFontFileNotFound);
  EXPECT_EQ(GfxRegisterFonts("junk.fon"), kGfxInvalidFontFile);
  EXPECT_EQ(GfxStatus(), kGfxInvalidFontFile);
  EXPECT_LT(GfxSetFont("n2"), 0);
}

TEST_F(GfxTextTest, SetFontSelectsByNumberAndFontInfoDescribesIt) {
  GfxFontInfo info;
  EXPECT_NE(GfxGetFontInfo(&info), 0);  // nothing selected yet
  ASSERT_GE(GfxRegisterFonts("tessary.fon"), 4);
  // Registering selects nothing by itself; the information call fails until GfxSetFont succeeds.
  EXPECT_NE(GfxGetFontInfo(&info), 0);

  // Font numbers start at 1, so 0 is refused just like a number past the last font.
  EXPECT_LT(GfxSetFont("n0"), 0);
  EXPECT_LT(GfxSetFont("n99"), 0);
  EXPECT_LT(GfxSetFont("b"), 0);
  EXPECT_GE(GfxSetFont("n2"), 0);
  ASSERT_EQ(GfxGetFontInfo(&info), 0);
  EXPECT_EQ(info.type, 0);
  EXPECT_GE(info.pixheight, 16);
  EXPECT_LE(info.pixheight, 18);
  EXPECT_GT(info.ascent, 0);
  EXPECT_EQ(info.pixwidth, 0);
  EXPECT_STREQ(info.facename, "KivoPlay Sans");
  EXPECT_STREQ(info.filename, "tessary.fon");

  const std::int16_t text_height = info.pixheight;
  EXPECT_GE(GfxSetFont("n4"), 0);
  ASSERT_EQ(GfxGetFontInfo(&info), 0);
  EXPECT_GT(info.pixheight, text_height);

  GfxUnregisterFonts();
  EXPECT_NE(GfxGetFontInfo(&info), 0);
}

TEST_F(GfxTextTest, OutTextDrawsAtTheViewportRelativePositionAndMovesPast) {
  ASSERT_GE(GfxRegisterFonts("tessary.fon"), 4);
  ASSERT_GE(GfxSetFont("n2"), 0);
  GfxFontInfo info;
  ASSERT_EQ(GfxGetFontInfo(&info), 0);
  GfxSetTextVector(1, 0);
  GfxSetViewport(100, 200, 639, 479);
  // Relative to the viewport's origin (100, 200), so the text starts at (120, 210) on the screen.
  // The pen in state() is checked in screen coordinates too.
  GfxMoveTo(20, 10);
  GfxSetColor(12);

  GfxOutText("PLAY MANY");
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint8_t colour = 0;
  ASSERT_TRUE(ink_box(x1, y1, x2, y2, colour));
  EXPECT_EQ(colour, 12);
  EXPECT_GE(x1, 120);
  EXPECT_LE(x1, 122);  // 'P' starts at its cell's left edge
  EXPECT_GE(y1, 210);
  EXPECT_LT(y2, 210 + info.pixheight);
  const int advance = machine.fonts().text_width("PLAY MANY");
  EXPECT_EQ(state().x, 120 + advance);
  EXPECT_EQ(state().y, 210);
  EXPECT_LT(x2, 120 + advance);

  // The next text continues where the last one ended.
  GfxOutText("!");
  EXPECT_GT(state().x, 120 + advance);
  ASSERT_TRUE(ink_box(x1, y1, x2, y2, colour));
  EXPECT_GE(x2, 120 + advance);
}

TEST_F(GfxTextTest, OutTextIsClippedToTheViewport) {
  ASSERT_GE(GfxRegisterFonts("tessary.fon"), 4);
  ASSERT_GE(GfxSetFont("n4"), 0);
  GfxSetViewport(50, 60, 80, 75);
  // This is (45, 50) on the screen, left of and above the viewport, so the text has to be cut at
  // both of those edges.
  GfxMoveTo(-5, -10);
  GfxOutText("WMW");
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint8_t colour = 0;
  ASSERT_TRUE(ink_box(x1, y1, x2, y2, colour));
  EXPECT_EQ(colour, 15);
  EXPECT_GE(x1, 50);
  EXPECT_GE(y1, 60);
  EXPECT_LE(x2, 80);
  EXPECT_LE(y2, 75);
}

TEST_F(GfxTextTest, WithoutAFontOutTextDrawsNothing) {
  GfxMoveTo(10, 10);
  GfxOutText("nothing selected");
  ASSERT_GE(GfxRegisterFonts("tessary.fon"), 4);
  ASSERT_GE(GfxSetFont("n2"), 0);
  GfxUnregisterFonts();
  GfxOutText("fonts released");
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint8_t colour = 0;
  EXPECT_FALSE(ink_box(x1, y1, x2, y2, colour));
  // Neither call moved the pen, which a font would have advanced by the text's width.
  EXPECT_EQ(state().x, 10);
}

TEST_F(GfxTextTest, OutTextPlainWritesThroughTheTeletypeAtTheTextCursor) {
  // Two line feeds put the cursor on row 2, counted from 0. With rows of 16 pixels the text then
  // lies in pixel rows 32 to 47.
  machine.teletype().write(machine.vga(), "\n\n", 15);
  GfxSetTextColor(0x1E);  // yellow on blue: the foreground is 14
  GfxOutTextPlain("Error: Failed to initialize font.");
  EXPECT_EQ(machine.teletype().row(), 2);
  // The message has 33 characters and starts in column 0. At 8 pixels each, its ink ends before x
  // = 264.
  EXPECT_EQ(machine.teletype().column(), 33);
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::uint8_t colour = 0;
  ASSERT_TRUE(ink_box(x1, y1, x2, y2, colour));
  EXPECT_EQ(colour, 14);
  EXPECT_GE(y1, 32);
  EXPECT_LT(y2, 48);
  EXPECT_LT(x2, 33 * 8);
}

}  // namespace
