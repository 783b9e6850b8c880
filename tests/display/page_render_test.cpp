/*
 * Checks how a song's records become pixels, for one staff and for whole pages. A test writes its
 * records to a song file, loads it into the global song list and has RenderStaff or ShowPage draw
 * from that list. Arcs and marks are checked by drawing them separately and comparing the tied
 * picture with the union of both. The numbers for staff 2 rest on a band starting at y = 140 and
 * staff lines at 195, 205, 215, 225 and 235.
 */
#include "display/page_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/scaled.h"
#include "host/video/png_io.h"
#include "song/song_file.h"
#include "song/song_model.h"
#include "support/golden.h"
#include "support/song_fixture.h"

namespace {

using kv1::Record;
using song_testing::Screen;
using song_testing::SongTest;

// The group links notes: in these tests 1 opens, 2 closes a tie and 3 marks the later notes of a
// triplet. The default 0 leaves a note on its own.
Record El(int staff, int x, int y, int glyph, int group = 0, int page = 1) {
  Record r = kv1::RecordAt(page, staff, x, y, glyph);
  r.group = static_cast<std::int16_t>(group);
  return r;
}

class PageRenderTest : public SongTest {
 protected:
  void load(const std::vector<Record>& records, const std::vector<std::string>& lyrics = {}) {
    write_song("TEST.KV1", kv1::Song{records, lyrics});
    ASSERT_EQ(SongLoad("TEST.KV1", kSongLoadOpen), 1);
  }
  // The screen after one staff of page 1 is drawn on a cleared screen.
  Screen render(const std::vector<Record>& records, int staff = 2) {
    load(records);
    // Several tests render more than once and compare the results, so nothing of the previous
    // picture may remain.
    GfxClearScreen(kGfxClearScreen);
    RenderStaff(1, static_cast<std::int16_t>(staff));
    return screen();
  }
  // Rows of column x lit between y1 and y2 (both included).
  std::vector<int> lit_rows(int x, int y1, int y2) const {
    std::vector<int> rows;
    for (int y = y1; y <= y2; ++y) {
      if (pixel(x, y) != 0) rows.push_back(y);
    }
    return rows;
  }
};

// The lit pixels of `with` are those of `without` and of `extra`, no more.
void ExpectUnion(const Screen& with, const Screen& without, const Screen& extra) {
  // Compares lit against unlit and ignores colours. Counting the differences gives one failure
  // instead of up to 307200.
  int wrong = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    const bool want = without[i] != 0 || extra[i] != 0;
    if ((with[i] != 0) != want) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PageRenderTest, LedgerLinesOfTheWorkedExamples) {
  // A stem-up quarter note at r = 85 on staff 2: three lines below.
  render({El(2, 300, 225, 53)});
  // Code 53 is cache entry 38, whose head centre lies 40 rows below its top. At y = 225 that is
  // row 265, so the lines continue the staff's spacing of 10 from 245 down to the head.
  EXPECT_EQ(lit_rows(315, 236, 300), (std::vector<int>{245, 255, 265}));
  EXPECT_EQ(lit_rows(316, 236, 300), (std::vector<int>{}));  // 16 units: x to x + 15
  // A stem-down quarter note at r = 15: three lines above staff 2.
  render({El(2, 300, 155, 58)});
  EXPECT_EQ(lit_rows(315, 140, 194), (std::vector<int>{165, 175, 185}));
  EXPECT_EQ(lit_rows(299, 140, 194), (std::vector<int>{}));
}

TEST_F(PageRenderTest, LedgerLinesOfWholeNotes) {
  // The same r can give different results for two codes. At r = 65, y is 205: code 51 gets a line
  // at 205 + 40 = 245, the first place below the staff, while code 50 gets none. Code 73 has none
  // even at r = 15, where the stem-down quarter note has three.
  struct Case {
    int glyph, r;
    std::vector<int> rows;  // ledger rows relative to y
  } cases[] = {
      {51, 65, {40}},     {50, 35, {10}},     {51, 35, {}}, {50, 65, {}},
      {56, 80, {25, 35}}, {61, 20, {15, 25}}, {73, 15, {}},
  };
  for (const Case& c : cases) {
    const int y = 140 + c.r;
    render({El(2, 300, y, c.glyph)});
    std::vector<int> want;
    for (const int d : c.rows) want.push_back(y + d);
    std::vector<int> got;
    for (const int row : lit_rows(315, 140, 300)) {
      if (row < 195 || row > 235) got.push_back(row);  // the staff's own lines aside
    }
    EXPECT_EQ(got, want) << c.glyph << " at r " << c.r;
  }
}

TEST_F(PageRenderTest, BarLine) {
  // The line stands 7 columns right of the element's x, 91 + 7 = 98. It spans the staff from 195
  // to 235, although the element's y is 200.
  render({El(2, 91, 200, 26)});
  std::vector<int> all(41);
  for (int i = 0; i <= 40; ++i) all[i] = 195 + i;
  EXPECT_EQ(lit_rows(98, 150, 300), all);
  // Rows 196 to 204 lie between two staff lines, so a dark pixel here shows that the bar line is
  // one column wide.
  EXPECT_EQ(lit_rows(97, 196, 204), (std::vector<int>{}));
  EXPECT_EQ(lit_rows(99, 196, 204), (std::vector<int>{}));
}

TEST_F(PageRenderTest, TieArcOverStemDownNotes) {
  const Screen untied = render({El(2, 200, 160, 58), El(2, 240, 160, 58)});
  const Screen tied = render({El(2, 200, 160, 58, 1), El(2, 240, 160, 58, 2)});
  GfxClearScreen(kGfxClearScreen);
  // Derived from the notes at (200, 160) and (240, 160): the box runs from x + 5 to x + 5 of the
  // second note and from y - 10 to y + 30, with the ends at y + 5. Starting at the right end makes
  // the arc pass over the top.
  ScaledArc(205, 150, 245, 190, 245, 165, 205, 165);
  const Screen arc = screen();
  // Guards the reference itself: it must reach row 150 and go no higher, which the lower half of
  // the ellipse would not do.
  EXPECT_EQ(song_testing::LitIn(arc, 0, 150, 639, 150) > 0, true);
  EXPECT_EQ(song_testing::LitIn(arc, 0, 0, 639, 149), 0);
  ExpectUnion(tied, untied, arc);
}

TEST_F(PageRenderTest, TripletMarkAndArcUnderStemUpNotes) {
  const Screen plain = render({El(2, 300, 180, 53), El(2, 320, 180, 53), El(2, 340, 180, 53)});
  const Screen triplet =
      render({El(2, 300, 180, 53, 1), El(2, 320, 180, 53, 3), El(2, 340, 180, 53, 3)});
  GfxClearScreen(kGfxClearScreen);
  // The digit stands at the middle note's x, 50 rows below its y.
  ScaledMoveTo(320, 230);
  GfxOutText("3");
  // Here the left end comes first, so the arc runs along the bottom, the opposite of the tie above
  // stem-down notes.
  ScaledArc(305, 200, 345, 240, 305, 225, 345, 225);
  const Screen mark = screen();
  // If no font were selected the "3" would be missing from the reference, and the comparison would
  // no longer test the digit.
  EXPECT_GT(song_testing::LitIn(mark, 320, 230, 340, 260), 0);
  ExpectUnion(triplet, plain, mark);
}

TEST_F(PageRenderTest, TiesAcrossStaffBandsOrWithoutWidthDrawNothing) {
  // Both notes belong to staff 2, the first drawn in staff 1's band.
  const Screen untied = render({El(2, 200, 110, 58), El(2, 260, 160, 58)});
  EXPECT_EQ(render({El(2, 200, 110, 58, 1), El(2, 260, 160, 58, 2)}), untied);
  // A closing note without an opening one closes from (0, 0), which lies
  // in another band: nothing either.
  EXPECT_EQ(render({El(2, 200, 110, 58), El(2, 260, 160, 58, 2)}), untied);
}

TEST_F(PageRenderTest, TheHeadingClearCutsArcsOfStaffOne) {
  const Screen untied = render({El(1, 200, 35, 58), El(1, 300, 35, 58)}, 1);
  const Screen tied = render({El(1, 200, 35, 58, 1), El(1, 300, 35, 58, 2)}, 1);
  // By the tie's offsets this arc's box starts at 35 - 10 = 25, so its part in rows 25 to 30 is
  // what the clear removes. The first 31 rows must look as if there were no tie.
  EXPECT_EQ(Screen(tied.begin(), tied.begin() + 31 * 640),
            Screen(untied.begin(), untied.begin() + 31 * 640));
  EXPECT_NE(tied, untied);  // the arc's part below the band is there
}

TEST_F(PageRenderTest, EmptyStaffShowsItsLinesAndLyricOnly) {
  // The one note sits on staff 1 and must not appear when staff 2 is drawn. The second lyric
  // string belongs to staff 2.
  load({El(1, 300, 20, 53)}, {" ", "under staff two"});
  GfxClearScreen(kGfxClearScreen);
  RenderStaff(1, 2);
  const Screen staff = screen();
  GfxClearScreen(kGfxClearScreen);
  for (int i = 0; i < 5; ++i) {
    ScaledMoveTo(0, 195 + 10 * i);
    ScaledLineTo(640, 195 + 10 * i);
  }
  ScaledMoveTo(100, 272);
  GfxOutText("under staff two");
  EXPECT_EQ(staff, screen());
}

TEST_F(PageRenderTest, AMissingGlyphImageLeavesOnlyTheLedgerLines) {
  FreeGlyphImages();
  render({El(2, 300, 225, 53)});
  // Three ledger lines across the 15 columns from 300 to 314. Starting at row 236 keeps the
  // staff's own lines out of the count.
  EXPECT_EQ(lit_in(300, 236, 314, 300), 3 * 15);
}

TEST_F(PageRenderTest, EveryCodeOfTheTablePutsItsEntry) {
  // Codes come in runs with gaps between them, and the checks take the ends of the runs: 11 to 25
  // map to 5 to 19, and 50 to 61 to 35 to 46. The result 0 means that a code has no image.
  EXPECT_EQ(GlyphEntryOfCode(1), 1);
  EXPECT_EQ(GlyphEntryOfCode(4), 4);
  EXPECT_EQ(GlyphEntryOfCode(11), 5);
  EXPECT_EQ(GlyphEntryOfCode(25), 19);
  EXPECT_EQ(GlyphEntryOfCode(31), 20);
  EXPECT_EQ(GlyphEntryOfCode(45), 34);
  EXPECT_EQ(GlyphEntryOfCode(50), 35);
  EXPECT_EQ(GlyphEntryOfCode(61), 46);
  EXPECT_EQ(GlyphEntryOfCode(71), 47);
  EXPECT_EQ(GlyphEntryOfCode(76), 52);
  EXPECT_EQ(GlyphEntryOfCode(77), 53);
  EXPECT_EQ(GlyphEntryOfCode(81), 55);
  EXPECT_EQ(GlyphEntryOfCode(83), 57);
  EXPECT_EQ(GlyphEntryOfCode(98), 58);
  EXPECT_EQ(GlyphEntryOfCode(99), 59);
  // Code 26 is among these because the bar line is drawn as a line, not put from the cache.
  for (const int none : {0, 5, 10, 26, 30, 46, 49, 62, 70, 78, 80, 84, 97, 100, -1}) {
    EXPECT_EQ(GlyphEntryOfCode(static_cast<std::int16_t>(none)), 0) << none;
  }
}

TEST_F(PageRenderTest, WithoutASongTheHeadingShowsPathAndTempo) {
  GfxClearScreen(kGfxClearScreen);
  ShowPage(1);
  EXPECT_GT(lit_in(270, 0, 400, 30), 0);     // "NEWSONG.KV1"
  EXPECT_GT(lit_in(20, 5, 80, 30), 0);       // 120
  EXPECT_GT(lit_in(614, 0, 639, 30), 0);     // 1
  EXPECT_GT(lit_in(215, 450, 500, 479), 0);  // the prompt
  EXPECT_EQ(lit_in(0, 96, 639, 131), 0);     // nothing between the staves but lyrics
}

// Pages 1 and 2 of the shipped multi-page song against their references.
class SampleSongTest : public SongTest {
 protected:
  SampleSongTest() : SongTest(Options()) {}
  // Static because the base class takes the options before this object's own part is constructed.
  static song_testing::SongTestOptions Options() {
    song_testing::SongTestOptions options;
    options.drive_c = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs";
    return options;
  }
};

TEST_F(SampleSongTest, PagesMatchTheirReferences) {
  ASSERT_EQ(SongLoad("RAINSONG.KV1", kSongLoadOpen), 1);
  for (const int page : {1, 2}) {
    GfxClearScreen(kGfxClearScreen);
    ShowPage(static_cast<std::int16_t>(page));
    testing_support::ExpectMatchesGolden(host::CaptureScreen(m().vga()),
                                         "rainsong_page" + std::to_string(page));
  }
}

TEST_F(SampleSongTest, TheSamplesUseEveryDrawnCode) {
  std::set<int> used;
  int pages = 0;
  for (const char* name : {"MELODY.KV1", "RAINSONG.KV1"}) {
    ASSERT_EQ(SongLoad(name, kSongLoadOpen), 1) << name;
    // The list has a head and a tail node that carry no element, so the walk starts after the head
    // and stops at the node without a successor.
    for (const SongElement* e = SongHead->next; e->next != nullptr; e = e->next) {
      used.insert(e->glyph);
      pages = std::max(pages, static_cast<int>(e->page));
    }
  }
  for (int code = 1; code <= 99; ++code) {
    // Codes with an image, plus the bar line, which is drawn without one. The set collects over
    // both songs, so a code may come from either.
    if (GlyphEntryOfCode(static_cast<std::int16_t>(code)) != 0 || code == 26) {
      EXPECT_EQ(used.count(code), 1u) << code;
    }
  }
  EXPECT_EQ(pages, 10);
}

}  // namespace
