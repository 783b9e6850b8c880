#include "pc/devices/teletype.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TeletypeTest : public ::testing::Test {
 protected:
  // The pixels of one text cell, row by row.
  std::vector<std::uint8_t> cell(int column, int row) const {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < pc::kTeletypeCellHeight; ++y) {
      for (int x = 0; x < pc::kTeletypeCellWidth; ++x) {
        out.push_back(
            surface.pixel(column * pc::kTeletypeCellWidth + x, row * pc::kTeletypeCellHeight + y));
      }
    }
    return out;
  }
  int count(const std::vector<std::uint8_t>& pixels, std::uint8_t colour) const {
    int n = 0;
    for (const auto p : pixels) n += p == colour ? 1 : 0;
    return n;
  }
  void fill(std::uint8_t colour) {
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x) surface.set_pixel(x, y, colour);
    }
  }

  pc::VgaSurface surface;
  pc::Teletype tty;
};

TEST_F(TeletypeTest, ACharacterFillsItsCellWithGlyphAndColourZero) {
  fill(3);
  tty.write(surface, "A", 14);
  EXPECT_EQ(tty.column(), 1);
  EXPECT_EQ(tty.row(), 0);
  const auto a = cell(0, 0);
  EXPECT_GT(count(a, 14), 10);
  EXPECT_EQ(count(a, 14) + count(a, 0), static_cast<int>(a.size()));
  EXPECT_EQ(count(cell(1, 0), 3), static_cast<int>(a.size()));  // the next cell untouched
  EXPECT_EQ(surface.pixel(0, 16), 3);

  tty.write(surface, "B ", 14);
  EXPECT_NE(cell(1, 0), a);                                     // glyphs differ
  EXPECT_EQ(count(cell(2, 0), 0), static_cast<int>(a.size()));  // a blank clears the cell
}

TEST_F(TeletypeTest, CodesOutsideThePrintableRangeShowOneBox) {
  tty.write(surface, std::string{'\x01', '\xC8', '\t'}, 15);
  EXPECT_GT(count(cell(0, 0), 15), 0);
  EXPECT_EQ(cell(0, 0), cell(1, 0));
  EXPECT_EQ(cell(0, 0), cell(2, 0));
}

TEST_F(TeletypeTest, ControlCharactersMoveTheCursor) {
  struct Case {
    const char* text;
    int column;
    int row;
  };
  const Case cases[] = {
      {"ab\ncd", 2, 1},  // line feed starts the line again, as DOS output does
      {"abc\rd", 1, 0},  // carriage return
      {"abc\b", 2, 0},   // backspace moves left
      {"\b\b", 0, 0},    // and stops at the left edge
      {"ab\a\a", 2, 0},  // the bell is ignored
      {"\n\n\n", 0, 3},
  };
  for (const Case& c : cases) {
    pc::Teletype t;
    t.write(surface, c.text, 15);
    EXPECT_EQ(t.column(), c.column) << c.text;
    EXPECT_EQ(t.row(), c.row) << c.text;
  }
}

TEST_F(TeletypeTest, BackspaceThenACharacterOverwritesTheCell) {
  tty.write(surface, "W\bi", 15);
  pc::VgaSurface other;
  pc::Teletype fresh;
  fresh.write(other, "i", 15);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(surface.pixel(x, y), other.pixel(x, y));
  }
}

TEST_F(TeletypeTest, WrapsAtTheRightEdge) {
  tty.write(surface, std::string(79, 'x'), 15);
  EXPECT_EQ(tty.column(), 79);
  tty.write(surface, "y", 15);
  EXPECT_EQ(tty.column(), 0);
  EXPECT_EQ(tty.row(), 1);
  EXPECT_GT(count(cell(79, 0), 15), 0);
}

TEST_F(TeletypeTest, ALineFeedOnTheBottomRowScrollsTheScreenUp) {
  fill(5);
  tty.write(surface, std::string(29, '\n') + "Z", 12);
  ASSERT_EQ(tty.row(), 29);
  const auto z = cell(0, 29);
  surface.set_pixel(300, 20, 9);  // a mark in text row 1
  surface.set_pixel(300, 5, 9);   // and one in row 0, which scrolls off

  tty.write(surface, "\n", 12);
  EXPECT_EQ(tty.row(), 29);
  EXPECT_EQ(tty.column(), 0);
  EXPECT_EQ(cell(0, 28), z);
  EXPECT_EQ(surface.pixel(300, 4), 9);
  EXPECT_EQ(surface.pixel(300, 5), 5);
  EXPECT_EQ(count(cell(0, 29), 0), 128);  // the new bottom row is cleared
  EXPECT_EQ(count(cell(79, 29), 0), 128);
  EXPECT_EQ(surface.pixel(639, 463), 5);

  // Wrapping past the last column of the bottom row scrolls too.
  tty.write(surface, std::string(80, 'q'), 12);
  EXPECT_EQ(tty.row(), 29);
  EXPECT_GT(count(cell(0, 28), 12), 0);
  EXPECT_EQ(count(cell(0, 29), 0), 128);
}

}  // namespace
