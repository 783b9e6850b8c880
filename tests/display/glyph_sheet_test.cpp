#include <gtest/gtest.h>

#include <array>

#include "display/glyphs.h"
#include "display/staff.h"
#include "support/screen_fixture.h"

namespace {

using testing_support::Box;
using testing_support::ScreenTest;

class GlyphSheet : public ScreenTest {};

TEST_F(GlyphSheet, SmallNoteIsDrawnAtHalfScaleAndTheScalesComeBack) {
  DrawGlyphSheet();
  EXPECT_EQ(ScaleX, 1.0f);
  EXPECT_EQ(ScaleY, 1.0f);

  // Nothing else of the sheet lies near the small note.
  EXPECT_EQ(bounds_in(548, 195, 575, 235), (Box{558, 203, 562, 222}));
  // Head box (558, 203)-(562, 207), centre row 205 fully lit across it.
  EXPECT_EQ(bounds_in(548, 195, 575, 207), (Box{558, 203, 562, 207}));
  for (int x = 558; x <= 562; ++x) EXPECT_EQ(pixel(x, 205), 15) << x;
  // Stem in column 558 from row 205 to row 222, and nothing beside it below the head.
  for (int y = 205; y <= 222; ++y) EXPECT_EQ(pixel(558, y), 15) << y;
  EXPECT_EQ(lit_in(559, 208, 575, 235), 0);
}

TEST_F(GlyphSheet, FullSizeHeadsAreNinePixelsWide) {
  DrawGlyphSheet();
  // Quarter note stem down at (290, 220): head box (286, 216)-(294, 224).
  EXPECT_EQ(bounds_in(280, 210, 300, 224), (Box{286, 216, 294, 224}));
  // Its stem hangs from the head's left side down to row 255.
  EXPECT_EQ(bounds_in(280, 225, 300, 260), (Box{286, 225, 286, 255}));
  // Quarter note stem up at (190, 220): stem on the right side up to row 185.
  EXPECT_EQ(bounds_in(180, 180, 200, 215), (Box{194, 185, 194, 215}));
}

TEST_F(GlyphSheet, SheetKeepsToItsThreeBands) {
  DrawGlyphSheet();
  EXPECT_EQ(lit_in(0, 0, 639, 19), 0);     // above the first key-signature row
  EXPECT_EQ(lit_in(0, 280, 639, 320), 0);  // between the sheet's middle and row 2
  EXPECT_EQ(lit_in(0, 390, 639, 479), 0);  // below row 2
  EXPECT_GT(lit_in(6, 177, 44, 270), 0);   // bass clef
  EXPECT_GT(lit_in(55, 177, 93, 270), 0);  // treble clef with 8
  EXPECT_GT(lit_in(55, 255, 93, 270), lit_in(105, 255, 143, 270));  // the 8 below it
}

TEST_F(GlyphSheet, KeySignatureWithoutAccidentalsDrawsNothing) {
  DrawKeySignature(100, 100, kKeySignatureNone);
  DrawKeySignature(100, 100, 15);  // out of range
  EXPECT_EQ(lit_in(0, 0, 639, 479), 0);
}

TEST_F(GlyphSheet, KeySignaturesDrawOneAccidentalEach) {
  // Seven flats: seven stems in columns x + 4i, each 15 rows long.
  DrawKeySignature(100, 100, 7);
  for (int i = 0; i < 7; ++i) {
    const int d = std::array{5, -10, 10, -5, 15, 0, 20}[i];
    for (int b = 4; b <= 18; ++b) EXPECT_EQ(pixel(100 + 4 * i, 100 + d + b), 15) << i << " " << b;
  }
  GfxClearScreen(kGfxClearScreen);
  // One sharp: F, 10 units above the top line.
  DrawKeySignature(100, 100, kKeySignatureFirstSharp);
  EXPECT_EQ(bounds_in(80, 60, 140, 140), (Box{100, 92, 106, 108}));
}

TEST_F(GlyphSheet, PointerIsASolidWedgeWithATail) {
  DrawPointer(20, 290);
  EXPECT_EQ(bounds_in(0, 270, 80, 320), (Box{27, 291, 34, 303}));
  for (int y = 291; y <= 300; ++y) EXPECT_EQ(pixel(34, y), 15) << y;  // the vertical edge
  EXPECT_EQ(pixel(27, 298), 15);                                      // the point
  EXPECT_EQ(pixel(28, 303), 15);                                      // the tail's end
  EXPECT_EQ(pixel(29, 299), 0);                                       // gap above the tail
  EXPECT_EQ(pixel(28, 300), 0);
}

TEST_F(GlyphSheet, StaffRunsAcrossThePageWhateverX) {
  DrawStaff(300, 195);
  for (int y : {195, 205, 215, 225, 235}) {
    EXPECT_EQ(pixel(0, y), 15) << y;
    EXPECT_EQ(pixel(639, y), 15) << y;
    EXPECT_EQ(lit_in(0, y, 639, y), 640) << y;
  }
  EXPECT_EQ(lit_in(0, 0, 639, 479), 5 * 640);
}

}  // namespace
