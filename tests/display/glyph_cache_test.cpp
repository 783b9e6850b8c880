/*
 * Checks the images captured from the glyph sheet: that they are built, how large they are, how
 * they combine with the screen and that their memory is returned. The sheet must be on the screen
 * before BuildGlyphImages runs, because the captures are taken from there. The results land in the
 * global GlyphCache, whose slots the put calls take as they are, empty ones included.
 * FreeGlyphImages empties the slots again.
 */
#include "display/glyph_cache.h"

#include <gtest/gtest.h>

#include "display/glyphs.h"
#include "pc/services/conio.h"
#include "support/screen_fixture.h"

namespace {

using testing_support::Box;
using testing_support::ScreenTest;

class GlyphCacheTest : public ScreenTest {
 protected:
  explicit GlyphCacheTest(std::optional<std::uint64_t> far_heap_bytes = std::nullopt)
      : ScreenTest(far_heap_bytes) {}
  // GlyphCache is global and outlives the test, while its images sit in this machine's far heap.
  // This body runs before the base class is torn down, so the images are released while the heap
  // is still there.
  ~GlyphCacheTest() override { FreeGlyphImages(); }

  void build() {
    DrawGlyphSheet();
    ASSERT_EQ(BuildGlyphImages(), 0);
  }

  void fill_screen(std::uint8_t colour) {
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x) m().vga().set_pixel(x, y, colour);
    }
  }

  // Width and height of an entry, seen by replacing part of a screen of
  // colour 3 with it: the image's background is index 0.
  std::pair<int, int> size_of(int entry) {
    fill_screen(3);
    PutImageSet(GlyphCache[entry], 100, 100);
    const Box b = bounds_in(0, 0, pc::kScreenWidth - 1, pc::kScreenHeight - 1, 3);
    EXPECT_EQ(b.x1, 100) << entry;
    EXPECT_EQ(b.y1, 100) << entry;
    // Both corners belong to the box, hence the + 1: columns 100 to 112 make a width of 13.
    return {b.x2 - b.x1 + 1, b.y2 - b.y1 + 1};
  }
};

TEST_F(GlyphCacheTest, BuildsAllFiftyNineEntries) {
  build();
  for (int entry = 1; entry <= kGlyphCacheEntries; ++entry) {
    EXPECT_NE(GlyphCache[entry], nullptr) << entry;
  }
  EXPECT_EQ(testing_support::CapturedStdout(), "");
  // The pointer was drawn for its capture and cleared again.
  EXPECT_EQ(lit_in(25, 290, 36, 305), 0);
}

TEST_F(GlyphCacheTest, EntriesHaveTheSizesOfTheirRectangles) {
  build();
  EXPECT_EQ(size_of(54), std::make_pair(13, 26));  // the half-size note
  for (int entry = 35; entry <= 46; ++entry) EXPECT_EQ(size_of(entry), std::make_pair(15, 49));
  EXPECT_EQ(size_of(1), std::make_pair(39, 94));
  EXPECT_EQ(size_of(21), std::make_pair(35, 66));
  EXPECT_EQ(size_of(59), std::make_pair(12, 16));
}

TEST_F(GlyphCacheTest, SmallNoteHeadIsFivePixelsAgainstNineForFullSize) {
  build();
  // build() leaves the sheet on the screen, where it would join the measured pixels.
  GfxClearScreen(kGfxClearScreen);
  PutImageOr(GlyphCache[54], 100, 100);  // head centre at (107, 105)
  // The window ends at row 107, the head's last row, so the stem hanging below it is not measured.
  // For the stem-up note the window starts at row 136 for the same reason.
  EXPECT_EQ(bounds_in(90, 90, 130, 107), (Box{105, 103, 109, 107}));
  GfxClearScreen(kGfxClearScreen);
  PutImageOr(GlyphCache[38], 100, 100);  // quarter note stem up, head centre at (107, 140)
  EXPECT_EQ(bounds_in(90, 136, 130, 150), (Box{103, 136, 111, 144}));
}

TEST_F(GlyphCacheTest, BlankEntriesPutNothing) {
  build();
  const auto before = screen();
  // These entries are real images without a lit pixel, and OR with 0 changes nothing.
  for (int entry : {4, 5, 20, 53, 58}) {
    EXPECT_EQ(PutImageOr(GlyphCache[entry], 200, 200), 0) << entry;
    EXPECT_EQ(screen(), before) << entry;
  }
}

TEST_F(GlyphCacheTest, PlacingAGlyphKeepsWhatIsUnderIt) {
  build();
  GfxClearScreen(kGfxClearScreen);
  // The line crosses the clef's rectangle at row 120. OR can only add bits, so it stays lit; a
  // replacing put would blank it wherever the image is 0.
  GfxSetColor(4);
  ScaledMoveTo(0, 120);
  ScaledLineTo(639, 120);
  PutImageOr(GlyphCache[1], 100, 100);  // treble clef
  for (int x = 0; x < pc::kScreenWidth; ++x) EXPECT_NE(pixel(x, 120), 0) << x;
  EXPECT_GT(lit_in(100, 100, 138, 193), 0);
}

TEST_F(GlyphCacheTest, PointerXorTwiceLeavesTheScreen) {
  build();
  const auto before = screen();
  PutImageXor(GlyphCache[kGlyphPointer], 508, 52);
  EXPECT_NE(screen(), before);
  // XOR with the same image twice cancels out, which lets the pointer be removed without saving
  // what lay under it.
  PutImageXor(GlyphCache[kGlyphPointer], 508, 52);
  EXPECT_EQ(screen(), before);
}

TEST_F(GlyphCacheTest, KeysTypedBeforeTheCapturesAreDiscarded) {
  m().press_key({'a', 0x1E});
  // An extended key is read in two steps, first 0 and then the scan code. The second half must not
  // stay pending either.
  m().press_key({0, 0x3B});
  m().press_key({27, 0x01});
  build();
  EXPECT_TRUE(m().keyboard().empty());
  EXPECT_FALSE(m().keyboard().console_pending_scan.has_value());
}

TEST_F(GlyphCacheTest, FreeGlyphImagesGivesTheMemoryBack) {
  const auto in_use = m().far_heap().bytes_in_use();
  build();
  EXPECT_GT(m().far_heap().bytes_in_use(), in_use);
  FreeGlyphImages();
  EXPECT_EQ(m().far_heap().bytes_in_use(), in_use);
  for (Image image : GlyphCache) EXPECT_EQ(image, nullptr);
  // Absent entries put nothing.
  const auto before = screen();
  EXPECT_EQ(PutImageOr(GlyphCache[1], 10, 10), 0);
  PutImageXor(GlyphCache[kGlyphPointer], 10, 10);
  EXPECT_EQ(screen(), before);
}

class GlyphCacheOutOfMemory : public GlyphCacheTest {
 protected:
  // Room for a few images only.
  GlyphCacheOutOfMemory() : GlyphCacheTest(8192) {}
};

TEST_F(GlyphCacheOutOfMemory, FailsWithItsMessageAndKeepsNothing) {
  // build() is not used here because it asserts success.
  DrawGlyphSheet();
  EXPECT_EQ(BuildGlyphImages(), 1);
  EXPECT_EQ(testing_support::CapturedStdout(), "\nNot enough memory.");
  // Images captured before the heap ran out must be given back as well, or the heap would not
  // return to 0 bytes.
  for (Image image : GlyphCache) EXPECT_EQ(image, nullptr);
  EXPECT_EQ(m().far_heap().bytes_in_use(), 0u);
}

}  // namespace
