/*
 * Tests the drawing primitives by drawing on a fresh surface and reading the pixels back as a set
 * of points, which is then compared by count, by bounding box or point for point. Rectangles
 * include both of their corners throughout. The outcome each primitive returns is checked along
 * with the pixels: drawn whole, clipped in part, or nothing drawn. Some tests use one primitive to
 * check another, such as a flood fill to prove that an ellipse outline is closed, so a fault in
 * lines or fills can show up under another name.
 */
#include "pc/devices/vga_raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "pc/devices/vga_ellipse.h"
#include "pc/devices/vga_flood_fill.h"
#include "pc/devices/vga_image.h"

namespace {

using Points = std::set<std::pair<int, int>>;  // (x, y)

// Colour 0 works too and finds the background or cleared area. The set is ordered by x and then y,
// which std::includes below depends on.
Points PixelsOf(const pc::VgaSurface& s, std::uint8_t colour) {
  Points points;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      if (s.pixel(x, y) == colour) points.insert({x, y});
    }
  }
  return points;
}

struct Bounds {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  bool operator==(const Bounds&) const = default;
};

// The starting values lie outside any screen, so the first point replaces all four. An empty set
// returns them unchanged and so equals no real box.
Bounds BoundsOf(const Points& points) {
  Bounds b{1 << 20, 1 << 20, -1, -1};
  for (const auto& [x, y] : points) {
    b.x1 = std::min(b.x1, x);
    b.y1 = std::min(b.y1, y);
    b.x2 = std::max(b.x2, x);
    b.y2 = std::max(b.y2, y);
  }
  return b;
}

const pc::ClipRect kScreen{};

// --- Lines ---

struct LineCase {
  int x1, y1, x2, y2;
  // An unclipped line has one pixel per step along its longer axis, max(|dx|, |dy|) + 1: from (40,
  // 30) to (10, 20) that is 31. The line from (-20, -20) to (5, 5) has 26 steps, of which x = 0 to
  // 5 are on the screen, leaving 6.
  long expected_pixels;
  pc::DrawOutcome outcome;
};

TEST(VgaLine, EndpointsDrawnAndClippedToTheScreen) {
  const LineCase cases[] = {
      {10, 10, 10, 10, 1, pc::DrawOutcome::kDrawn},        // a single point
      {0, 195, 639, 195, 640, pc::DrawOutcome::kDrawn},    // a staff line
      {0, 195, 640, 195, 640, pc::DrawOutcome::kClipped},  // x = 640 is one past the edge
      {5, 5, 5, 40, 36, pc::DrawOutcome::kDrawn},
      {40, 30, 10, 20, 31, pc::DrawOutcome::kDrawn},  // one pixel per column, reversed
      {-20, -20, 5, 5, 6, pc::DrawOutcome::kClipped},
      {700, 10, 900, 300, 0, pc::DrawOutcome::kNothing},
  };
  for (const LineCase& c : cases) {
    pc::VgaSurface s;
    EXPECT_EQ(pc::DrawLine(s, c.x1, c.y1, c.x2, c.y2, 15, kScreen), c.outcome)
        << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    const Points drawn = PixelsOf(s, 15);
    EXPECT_EQ(static_cast<long>(drawn.size()), c.expected_pixels);
    for (const auto& [x, y] : {std::pair{c.x1, c.y1}, std::pair{c.x2, c.y2}}) {
      // An endpoint off the screen can't have been drawn, so it is left out of the check.
      if (kScreen.contains(x, y)) {
        EXPECT_TRUE(drawn.count({x, y})) << x << "," << y;
      }
    }
  }
}

TEST(VgaLine, SameStepsWhicheverEndStartsAndClipsToTheViewport) {
  pc::VgaSurface forward;
  pc::VgaSurface backward;
  pc::DrawLine(forward, 3, 7, 50, 22, 9, kScreen);
  pc::DrawLine(backward, 50, 22, 3, 7, 9, kScreen);
  // One pixel for each column from 3 to 50.
  EXPECT_EQ(PixelsOf(forward, 9).size(), 48u);

  pc::VgaSurface clipped;
  const pc::ClipRect view{10, 10, 20, 20};
  EXPECT_EQ(pc::DrawLine(clipped, 0, 15, 30, 15, 4, view), pc::DrawOutcome::kClipped);
  EXPECT_EQ(BoundsOf(PixelsOf(clipped, 4)), (Bounds{10, 15, 20, 15}));
}

// --- Ellipses and arcs ---

TEST(VgaEllipse, ZeroWidthOrHeightDrawsNothing) {
  const int boxes[][4] = {{10, 10, 10, 30}, {10, 10, 30, 10}, {5, 5, 5, 5}};
  for (const auto& b : boxes) {
    for (const bool filled : {false, true}) {
      pc::VgaSurface s;
      // The generation must stay put when nothing is drawn, so that a call without effect doesn't
      // look like a change to the screen.
      const std::uint64_t before = s.generation();
      EXPECT_EQ(pc::DrawEllipse(s, b[0], b[1], b[2], b[3], filled, 15, kScreen),
                pc::DrawOutcome::kNothing);
      EXPECT_EQ(pc::DrawArc(s, b[0], b[1], b[2], b[3], b[2], b[1], b[0], b[1], 15, kScreen),
                pc::DrawOutcome::kNothing);
      EXPECT_TRUE(PixelsOf(s, 15).empty());
      EXPECT_EQ(s.generation(), before);
    }
  }
}

TEST(VgaEllipse, FillsTheInclusiveBoxAndTheOutlineEnclosesTheFill) {
  // Even and odd sizes, the note head (9 x 9), a 2 x 2 box and flat ones.
  const Bounds boxes[] = {{100, 100, 108, 108}, {50, 60, 57, 71},     {10, 10, 11, 11},
                          {200, 200, 260, 203}, {300, 100, 301, 140}, {20, 300, 120, 340}};
  for (const Bounds& b : boxes) {
    pc::VgaSurface outline;
    pc::VgaSurface filled;
    // The corners are passed in reverse here and in order for the filled one below; both must give
    // the same box.
    EXPECT_EQ(pc::DrawEllipse(outline, b.x2, b.y2, b.x1, b.y1, false, 15, kScreen),
              pc::DrawOutcome::kDrawn);
    EXPECT_EQ(pc::DrawEllipse(filled, b.x1, b.y1, b.x2, b.y2, true, 15, kScreen),
              pc::DrawOutcome::kDrawn);
    const Points ring = PixelsOf(outline, 15);
    const Points disc = PixelsOf(filled, 15);
    EXPECT_EQ(BoundsOf(ring), b);
    EXPECT_EQ(BoundsOf(disc), b);
    EXPECT_TRUE(std::includes(disc.begin(), disc.end(), ring.begin(), ring.end()));
    // Mirror symmetric about both centre lines.
    for (const auto& [x, y] : ring) {
      // Reflection maps x to x1 + x2 - x, which also holds for even widths, where the centre lies
      // between two pixels: in 50 to 57, 53 maps to 54.
      EXPECT_TRUE(ring.count({b.x1 + b.x2 - x, y}));
      EXPECT_TRUE(ring.count({x, b.y1 + b.y2 - y}));
    }
    // Filling inside the outline gives exactly the filled ellipse: the
    // outline is closed to a 4-connected fill and nothing leaks out.
    const int cx = (b.x1 + b.x2) / 2;
    const int cy = (b.y1 + b.y2) / 2;
    // In the 2 x 2 box the centre pixel is itself part of the outline, and a seed on the boundary
    // fills nothing, so there is no inside to test. Elsewhere the fill uses the outline's own
    // colour, so ring and inside can be compared with the disc as one set.
    if (outline.pixel(cx, cy) != 15) {
      pc::FloodFill(outline, cx, cy, 15, 15, kScreen);
      EXPECT_EQ(PixelsOf(outline, 15), disc) << b.x1 << "," << b.y1;
    }
  }
}

TEST(VgaEllipse, ClippedByTheViewport) {
  pc::VgaSurface s;
  const pc::ClipRect view{0, 0, 639, 99};
  // The box spans rows 80 to 120 and the view ends at row 99, so the lower part is cut off. The
  // second ellipse starts at row 200 and misses the view altogether.
  EXPECT_EQ(pc::DrawEllipse(s, 10, 80, 50, 120, true, 2, view), pc::DrawOutcome::kClipped);
  EXPECT_EQ(BoundsOf(PixelsOf(s, 2)).y2, 99);
  EXPECT_EQ(pc::DrawEllipse(s, 10, 200, 50, 220, false, 2, view), pc::DrawOutcome::kNothing);
}

struct QuarterCase {
  const char* name;
  int start_x, start_y, end_x, end_y;  // offsets from the centre
  int x_sign, y_sign;                  // the quadrant on screen
};

// The start and end points give directions only: they lie 50 from the centre, outside an ellipse
// with radii 40 and 30, and the arc ends where the rays cross it. Screen y grows downwards, so a
// y_sign of -1 means the upper half.
TEST(VgaArc, RunsCounterClockwiseOnScreenFromStartRayToEndRay) {
  constexpr int kCx = 100;
  constexpr int kCy = 100;
  const QuarterCase cases[] = {
      {"right to top: upper right", 50, 0, 0, -50, +1, -1},
      {"top to left: upper left", 0, -50, -50, 0, -1, -1},
      {"left to bottom: lower left", -50, 0, 0, 50, -1, +1},
      {"bottom to right: lower right", 0, 50, 50, 0, +1, +1},
  };
  pc::VgaSurface whole;
  pc::DrawEllipse(whole, kCx - 40, kCy - 30, kCx + 40, kCy + 30, false, 15, kScreen);
  const Points ring = PixelsOf(whole, 15);
  for (const QuarterCase& c : cases) {
    pc::VgaSurface s;
    EXPECT_EQ(pc::DrawArc(s, kCx - 40, kCy - 30, kCx + 40, kCy + 30, kCx + c.start_x,
                          kCy + c.start_y, kCx + c.end_x, kCy + c.end_y, 15, kScreen),
              pc::DrawOutcome::kDrawn)
        << c.name;
    Points expected;
    for (const auto& [x, y] : ring) {
      // With >= the pixels on both axes belong to the quarter, so both ends of the arc are
      // included.
      if ((x - kCx) * c.x_sign >= 0 && (y - kCy) * c.y_sign >= 0) expected.insert({x, y});
    }
    EXPECT_EQ(PixelsOf(s, 15), expected) << c.name;
  }
  // Start and end swapped: the other three quarters.
  pc::VgaSurface rest;
  pc::DrawArc(rest, kCx - 40, kCy - 30, kCx + 40, kCy + 30, kCx, kCy - 50, kCx + 50, kCy, 15,
              kScreen);
  Points expected;
  for (const auto& [x, y] : ring) {
    // Strict comparisons leave out just the open upper right quarter; the axis pixels at its two
    // ends stay, since this arc starts and ends on them.
    if (!(x > kCx && y < kCy)) expected.insert({x, y});
  }
  EXPECT_EQ(PixelsOf(rest, 15), expected);
}

// --- Flood fill ---

TEST(VgaFloodFill, StopsAtADiagonalLineItCannotSlipThrough) {
  pc::VgaSurface s;
  // A diamond of diagonal lines around (100, 100).
  pc::DrawLine(s, 100, 80, 120, 100, 15, kScreen);
  // Each side starts at the point where the last one ended, so the corners are shared and the
  // diamond is closed.
  pc::DrawLine(s, 120, 100, 100, 120, 15, kScreen);
  pc::DrawLine(s, 100, 120, 80, 100, 15, kScreen);
  pc::DrawLine(s, 80, 100, 100, 80, 15, kScreen);
  EXPECT_EQ(pc::FloodFill(s, 100, 100, 15, 4, kScreen), pc::DrawOutcome::kDrawn);
  const Points filled = PixelsOf(s, 4);
  EXPECT_EQ(BoundsOf(filled), (Bounds{81, 81, 119, 119}));
  // Inside the diamond: |dx| + |dy| < 20, and nothing else.
  EXPECT_EQ(filled.size(), 761u);
  // Within the bounding box but outside the diamond: |dx| + |dy| is 38.
  EXPECT_EQ(s.pixel(81, 81), 0);
}

TEST(VgaFloodFill, FourConnectedOnlyAndSeedOnTheBoundaryFillsNothing) {
  pc::VgaSurface s;
  // Two cells touching only at a corner, boundary colour 15 around them.
  for (int x = 9; x <= 21; ++x) {
    for (int y = 9; y <= 21; ++y) s.set_pixel(x, y, 15);
  }
  // The two holes are diagonal neighbours, so a fill that also stepped diagonally would reach the
  // second from the first.
  s.set_pixel(14, 14, 0);
  s.set_pixel(15, 15, 0);
  EXPECT_EQ(pc::FloodFill(s, 14, 14, 15, 2, kScreen), pc::DrawOutcome::kDrawn);
  EXPECT_EQ(s.pixel(14, 14), 2);
  EXPECT_EQ(s.pixel(15, 15), 0);

  const std::uint64_t before = s.generation();
  EXPECT_EQ(pc::FloodFill(s, 9, 9, 15, 2, kScreen), pc::DrawOutcome::kNothing);
  // A seed off the screen is refused in the same way as one on the boundary.
  EXPECT_EQ(pc::FloodFill(s, 700, 9, 15, 2, kScreen), pc::DrawOutcome::kNothing);
  EXPECT_EQ(s.generation(), before);
}

TEST(VgaFloodFill, FillColourOtherThanTheBoundaryOverPixelsAlreadyInIt) {
  pc::VgaSurface s;
  const pc::ClipRect view{0, 0, 99, 49};
  // Stray pixels of the fill colour and of a third colour inside the area.
  s.set_pixel(10, 10, 4);
  s.set_pixel(20, 20, 7);
  // The line stops at row 49 and the screen below it is open, so it is the viewport that keeps the
  // fill from running round its foot. Only colour 1 is a boundary: the stray 4 and 7 must not stop
  // the fill or leave holes.
  pc::DrawLine(s, 50, 0, 50, 49, 1, kScreen);
  EXPECT_EQ(pc::FloodFill(s, 5, 5, 1, 4, view), pc::DrawOutcome::kDrawn);
  EXPECT_EQ(PixelsOf(s, 4).size(), 50u * 50u);  // columns 0-49, rows 0-49
  EXPECT_EQ(s.pixel(60, 10), 0);                // behind the boundary
  EXPECT_EQ(s.pixel(5, 50), 0);                 // below the viewport
}

// --- Images ---

TEST(VgaImage, SizeIsHeaderAndFourPlanesPerRow) {
  // The size is 4 + 4 * height * (width / 8 rounded up). A width of 9 needs 2 bytes per plane and
  // row, so 4 + 4 * 2 = 12; a width of 346 needs 44.
  const int sizes[][3] = {{1, 1, 8},
                          {8, 1, 8},
                          {9, 1, 12},
                          {15, 49, 4 + 4 * 49 * 2},
                          {346, 366, 4 + 4 * 366 * 44},
                          {640, 480, 4 + 4 * 480 * 80}};
  for (const auto& c : sizes) EXPECT_EQ(pc::ImageBytes(c[0], c[1]), c[2]) << c[0] << "x" << c[1];
}

// Neighbours differ by 3 across and 5 down, modulo 16, so an image that is shifted by a pixel or
// has its rows mixed up doesn't match.
void Paint(pc::VgaSurface& s, int x0, int y0, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      s.set_pixel(x0 + x, y0 + y, static_cast<std::uint8_t>((x * 3 + y * 5) & 15));
  }
}

TEST(VgaImage, RoundTripAndEachCombineOverAPattern) {
  // 13 is not a multiple of 8, so each row ends in a partly used byte.
  constexpr int kW = 13;
  constexpr int kH = 7;
  pc::VgaSurface source;
  Paint(source, 3, 4, kW, kH);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(pc::ImageBytes(kW, kH)));
  EXPECT_EQ(pc::GetImage(source, 3 + kW - 1, 4 + kH - 1, 3, 4, image.data()),
            pc::DrawOutcome::kDrawn);
  // The header holds the width and then the height in pixels, low byte first.
  EXPECT_EQ(image[0] | image[1] << 8, kW);
  EXPECT_EQ(image[2] | image[3] << 8, kH);

  struct Case {
    pc::ImageAction action;
    int (*expected)(int screen, int image);
  };
  const Case cases[] = {
      {pc::ImageAction::kPset, [](int, int i) { return i; }},
      {pc::ImageAction::kOr, [](int s, int i) { return s | i; }},
      {pc::ImageAction::kAnd, [](int s, int i) { return s & i; }},
      {pc::ImageAction::kXor, [](int s, int i) { return s ^ i; }},
      {pc::ImageAction::kPreset, [](int, int i) { return ~i & 15; }},
  };
  for (const Case& c : cases) {
    pc::VgaSurface target;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) target.set_pixel(x, y, static_cast<std::uint8_t>((x ^ y) & 15));
    }
    EXPECT_EQ(pc::PutImage(target, 20, 10, image.data(), c.action, kScreen),
              pc::DrawOutcome::kDrawn);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool in = x >= 20 && x < 20 + kW && y >= 10 && y < 10 + kH;
        const int under = (x ^ y) & 15;
        // The image's corner came from (3, 4) and goes to (20, 10), so target (21, 12) takes
        // source (4, 6), which Paint set to (1 * 3 + 2 * 5) & 15 = 13. Underneath is (21 ^ 12) &
        // 15 = 9, so OR gives 13 and XOR gives 4. Pixels outside the image must keep the old
        // pattern.
        const int want = in ? c.expected(under, source.pixel(3 + x - 20, 4 + y - 10)) : under;
        ASSERT_EQ(target.pixel(x, y), want)
            << static_cast<int>(c.action) << " at " << x << "," << y;
      }
    }
  }
}

TEST(VgaImage, XorTwiceRestoresTheScreen) {
  pc::VgaSurface s;
  Paint(s, 0, 0, 100, 100);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(pc::ImageBytes(12, 16)));
  // Columns 30 to 41 and rows 30 to 45 are the 12 x 16 the buffer was sized for; GetImage isn't
  // told the buffer's length.
  pc::GetImage(s, 30, 30, 41, 45, image.data());
  const std::vector<std::uint8_t> before(s.pixels(), s.pixels() + 640 * 480);
  pc::PutImage(s, 55, 61, image.data(), pc::ImageAction::kXor, kScreen);
  // Shows that the first XOR changed something; otherwise two calls that do nothing would pass as
  // well.
  EXPECT_NE(std::vector<std::uint8_t>(s.pixels(), s.pixels() + 640 * 480), before);
  pc::PutImage(s, 55, 61, image.data(), pc::ImageAction::kXor, kScreen);
  EXPECT_EQ(std::vector<std::uint8_t>(s.pixels(), s.pixels() + 640 * 480), before);
}

TEST(VgaImage, PartlyOffTheScreenIsClipped) {
  pc::VgaSurface s;
  Paint(s, 0, 0, 20, 20);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(pc::ImageBytes(20, 20)));
  pc::GetImage(s, 0, 0, 19, 19, image.data());

  pc::VgaSurface target;
  EXPECT_EQ(pc::PutImage(target, 630, 470, image.data(), pc::ImageAction::kPset, kScreen),
            pc::DrawOutcome::kClipped);
  // Ten columns and ten rows fit, so the screen's last pixel shows image pixel (9, 9). Clipping
  // must cut the image without moving it.
  EXPECT_EQ(target.pixel(639, 479), s.pixel(9, 9));
  EXPECT_EQ(target.pixel(630, 470), s.pixel(0, 0));
  EXPECT_EQ(pc::PutImage(target, -5, -3, image.data(), pc::ImageAction::kPset, kScreen),
            pc::DrawOutcome::kClipped);
  // Cut off at the left and top, the image starts 5 columns and 3 rows in.
  EXPECT_EQ(target.pixel(0, 0), s.pixel(5, 3));
  EXPECT_EQ(pc::PutImage(target, 640, 0, image.data(), pc::ImageAction::kPset, kScreen),
            pc::DrawOutcome::kNothing);

  // Capturing past the edge reads 0 there and says so.
  std::vector<std::uint8_t> edge(static_cast<std::size_t>(pc::ImageBytes(8, 1)));
  // Columns 636 to 639 exist and 640 to 643 don't. In the copy, column 3 is therefore the screen's
  // last, which holds (9 * 3 + 9 * 5) & 15 = 8, and column 4 is the first one past the edge.
  EXPECT_EQ(pc::GetImage(target, 636, 479, 643, 479, edge.data()), pc::DrawOutcome::kClipped);
  pc::VgaSurface back;
  pc::PutImage(back, 0, 0, edge.data(), pc::ImageAction::kPset, kScreen);
  EXPECT_EQ(back.pixel(3, 0), target.pixel(639, 479));
  EXPECT_EQ(back.pixel(4, 0), 0);
}

// --- Clears ---

TEST(VgaClear, ClearsTheInclusiveRectangleOnly) {
  pc::VgaSurface s;
  // Covers the screen in colour 5 first, so that the pixels with colour 0 afterwards are exactly
  // the cleared ones.
  for (int y = 0; y < 480; ++y) pc::DrawLine(s, 0, y, 639, y, 5, kScreen);
  pc::ClearToBackground(s, pc::ClipRect{10, 20, 30, 40});
  // 10 to 30 and 20 to 40 are 21 pixels each, as both edges are cleared too.
  EXPECT_EQ(PixelsOf(s, 0).size(), 21u * 21u);
  EXPECT_EQ(BoundsOf(PixelsOf(s, 0)), (Bounds{10, 20, 30, 40}));
  pc::ClearToBackground(s, pc::ClipRect{});
  EXPECT_EQ(PixelsOf(s, 0).size(), 640u * 480u);
}

}  // namespace
