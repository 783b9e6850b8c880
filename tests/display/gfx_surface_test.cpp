/*
 * Checks the graphics calls against a simulated PC, comparing their results and GfxStatus with the
 * pixels that reach its VGA surface. One test builds a fresh machine for each adapter; the others
 * share a fixture that starts in mode 18 at scale 1. Colour, position and viewport carry over
 * between calls, so statement order matters and later pixel counts include earlier drawing.
 * GfxStatus is read right after the call it is meant to judge.
 */
#include "display/gfx_surface.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/scaled.h"
#include "pc/machine.h"
#include "shell/shell_reset.h"

namespace {

// At scale 1 design coordinates equal pixels, so the scaled calls can be checked against plain
// pixel positions. The scales are globals that outlive the fixture, hence the reset to 0 in the
// destructor.
class GfxSurface : public ::testing::Test {
 protected:
  GfxSurface() : machine_(pc::MachineConfig{}, pc::MachineHost{}) {
    ResetProgram();
    GfxSetVideoMode(kGfxMode640x480x16);
    ScaleX = 1.0f;
    ScaleY = 1.0f;
  }
  ~GfxSurface() override {
    ScaleX = 0.0f;
    ScaleY = 0.0f;
  }

  pc::VgaSurface& vga() { return machine_.vga(); }
  pc::GraphicsState& graphics() { return machine_.graphics(); }
  // Counts over the whole raw screen, whatever viewport is set.
  int Count(std::uint8_t colour) const {
    int n = 0;
    for (int i = 0; i < pc::kScreenWidth * pc::kScreenHeight; ++i)
      n += machine_.vga().pixels()[i] == colour;
    return n;
  }

  pc::Machine machine_;
};

struct ModeCase {
  pc::MachineKind kind;
  std::int16_t adapter;
  std::int16_t highest_mode;  // mode in use after GfxSetVideoMode(-3)
  std::int16_t highest_rows;  // its result, 0 when refused
  std::int16_t mode18_rows;   // result of GfxSetVideoMode(18)
};

// A refused mode must leave the current one in use. The EGA takes mode 16 with 25 rows, then
// answers 0 to mode 18 and stays in 16; the MDA refuses both requests and stays in 7.
TEST(GfxVideoMode, WhatEachAdapterOffers) {
  const ModeCase cases[] = {
      {pc::MachineKind::kVga, kGfxAdapterVga, 18, 30, 30},
      {pc::MachineKind::kVgaMono, kGfxAdapterVga, 17, 30, 0},
      {pc::MachineKind::kMcga, kGfxAdapterMcga, 17, 30, 0},
      {pc::MachineKind::kEga, kGfxAdapterEga, 16, 25, 0},
      {pc::MachineKind::kCga, kGfxAdapterCga, 6, 25, 0},
      {pc::MachineKind::kHercules, kGfxAdapterHercules, 8, 25, 0},
      {pc::MachineKind::kMda, kGfxAdapterMda, 7, 0, 0},
  };
  for (const ModeCase& c : cases) {
    pc::MachineConfig config;
    config.machine = c.kind;
    pc::Machine machine(config, pc::MachineHost{});
    const int kind = static_cast<int>(c.kind);
    GfxVideoConfig before;
    EXPECT_EQ(GfxGetVideoConfig(&before), &before);
    EXPECT_EQ(before.adapter, c.adapter) << kind;

    EXPECT_EQ(GfxSetVideoMode(kGfxMaxResolutionMode), c.highest_rows) << kind;
    EXPECT_EQ(GfxStatus(), c.highest_rows != 0 ? kGfxOk : kGfxModeNotSupported) << kind;
    GfxVideoConfig after;
    GfxGetVideoConfig(&after);
    EXPECT_EQ(after.mode, c.highest_mode) << kind;

    EXPECT_EQ(GfxSetVideoMode(kGfxMode640x480x16), c.mode18_rows) << kind;
    EXPECT_EQ(GfxStatus(), c.mode18_rows != 0 ? kGfxOk : kGfxModeNotSupported) << kind;
    GfxGetVideoConfig(&after);
    EXPECT_EQ(after.mode, c.mode18_rows != 0 ? 18 : c.highest_mode) << kind;
  }
}

TEST_F(GfxSurface, VideoConfigOfMode18) {
  GfxVideoConfig config;
  GfxGetVideoConfig(&config);
  EXPECT_EQ(config.mode, 18);
  EXPECT_EQ(config.adapter, kGfxAdapterVga);
  EXPECT_EQ(config.numxpixels, 640);
  EXPECT_EQ(config.numypixels, 480);
  EXPECT_EQ(config.numcolors, 16);
  EXPECT_EQ(config.numtextrows, 30);
  EXPECT_EQ(machine_.video_bios().mode(), 18);
}

TEST_F(GfxSurface, BackgroundColourShowsInIndexZero) {
  // Blue sits in the top byte and each part has 6 bits: 0x3F widens to 0xFF and 0x15 to 0x55.
  EXPECT_EQ(GfxSetBackgroundColor(0x3F1515), 0);
  EXPECT_EQ(GfxGetBackgroundColor(), 0x3F1515);
  const pc::Rgb shown = vga().palette()[0];
  EXPECT_EQ(shown.r, 0x55);
  EXPECT_EQ(shown.g, 0x55);
  EXPECT_EQ(shown.b, 0xFF);
  // Index 15 must keep its white: only index 0 follows the background.
  EXPECT_EQ(vga().palette()[15].r, 0xFF);
  EXPECT_EQ(GfxSetBackgroundColor(0), 0x3F1515);
}

TEST_F(GfxSurface, ColoursReturnTheOldValue) {
  EXPECT_EQ(GfxSetColor(9), 15);
  EXPECT_EQ(GfxGetColor(), 9);
  // Mode 18 has colours 0 to 15, so 16 is refused and the 9 set before stays.
  EXPECT_EQ(GfxSetColor(16), -1);
  EXPECT_EQ(GfxStatus(), kGfxInvalidParameter);
  EXPECT_EQ(GfxGetColor(), 9);
  const std::int16_t start = GfxGetTextColor();
  EXPECT_EQ(GfxSetTextColor(0x1E), start);
  EXPECT_EQ(GfxGetTextColor(), 0x1E);
}

TEST_F(GfxSurface, LinesKeepThePositionAndReportClipping) {
  GfxSetColor(15);
  GfxMoveTo(0, 195);
  EXPECT_NE(GfxLineTo(639, 195), 0);
  EXPECT_EQ(GfxStatus(), kGfxOk);
  // The staff lines run to design x 640, one past the edge.
  ScaledMoveTo(0, 205);
  ScaledLineTo(640, 205);
  EXPECT_EQ(GfxStatus(), kGfxClipped);
  // The position keeps the unclipped end point, which the next line depends on.
  EXPECT_EQ(graphics().x, 640);
  // The next line starts where the last one ended.
  GfxLineTo(640, 215);
  // This line runs down x 640, wholly off the screen, but still moves the position.
  EXPECT_EQ(GfxStatus(), kGfxNoOutput);
  GfxLineTo(600, 215);
  EXPECT_EQ(GfxStatus(), kGfxClipped);
  EXPECT_EQ(vga().pixel(600, 215), 15);
  EXPECT_EQ(vga().pixel(639, 215), 15);
  // The lines at y 195 and 205 show 640 pixels each; the one from x 640 back to 600 shows 600 to
  // 639, which is 40.
  EXPECT_EQ(Count(15), 640 + 640 + 40);
}

TEST_F(GfxSurface, StatusOfShapesAndFills) {
  GfxSetColor(15);
  // A box with equal left and right edges has no width, so nothing is drawn.
  EXPECT_EQ(GfxEllipse(kGfxOutline, 10, 10, 10, 40), 0);
  EXPECT_EQ(GfxStatus(), kGfxNoOutput);
  EXPECT_NE(GfxEllipse(kGfxFill, 10, 10, 20, 40), 0);
  EXPECT_EQ(GfxStatus(), kGfxOk);
  EXPECT_NE(GfxEllipse(kGfxOutline, 620, 10, 660, 40), 0);
  EXPECT_EQ(GfxStatus(), kGfxClipped);
  // 7 is neither outline nor fill: a bad argument gives a negative status, unlike a shape that
  // merely draws nothing.
  EXPECT_EQ(GfxEllipse(7, 10, 10, 20, 20), 0);
  EXPECT_LT(GfxStatus(), 0);
  EXPECT_EQ(GfxArc(50, 50, 50, 80, 60, 60, 50, 50), 0);
  EXPECT_EQ(GfxStatus(), kGfxNoOutput);

  // Seed on the boundary colour fills nothing.
  EXPECT_EQ(GfxFloodFill(15, 25, 15), 0);
  EXPECT_EQ(GfxStatus(), kGfxNoOutput);
  // A full-height wall at x 300 splits the screen: the fill from x 320 reaches the far corner but
  // not x 299.
  GfxMoveTo(300, 0);
  GfxLineTo(300, 479);
  GfxSetColor(2);
  EXPECT_NE(GfxFloodFill(320, 100, 15), 0);
  EXPECT_EQ(GfxStatus(), kGfxOk);
  EXPECT_EQ(GfxGetPixel(639, 479), 2);
  EXPECT_EQ(GfxGetPixel(299, 100), 0);
  EXPECT_EQ(GfxGetPixel(640, 0), -1);
}

TEST_F(GfxSurface, ClearRectClearsItsCornersAndPutsTheOriginBack) {
  GfxSetColor(4);
  for (int y = 0; y < 480; ++y) {
    GfxMoveTo(0, static_cast<std::int16_t>(y));
    GfxLineTo(639, static_cast<std::int16_t>(y));
  }
  ClearRect(0, 435, 639, 479);
  // Both corners belong to the rectangle, so rows 435 to 479 make 45.
  EXPECT_EQ(Count(0), 640 * 45);
  EXPECT_EQ(vga().pixel(0, 434), 4);
  EXPECT_EQ(vga().pixel(639, 435), 0);

  // Inside a viewport, coordinates start at its corner and clip at its edges.
  GfxSetViewport(100, 50, 199, 149);
  GfxClearScreen(kGfxClearViewport);
  EXPECT_EQ(GfxStatus(), kGfxOk);
  // The viewport's corners are inclusive too: 100 by 100 pixels join the 45 rows cleared before.
  EXPECT_EQ(Count(0), 640 * 45 + 100 * 100);
  EXPECT_EQ(vga().pixel(99, 50), 4);
  EXPECT_EQ(vga().pixel(199, 149), 0);
  GfxSetColor(15);
  GfxMoveTo(0, 0);
  GfxLineTo(150, 0);
  // Viewport x 0 to 150 would be screen x 100 to 250, but the line is cut at 199.
  EXPECT_EQ(GfxStatus(), kGfxClipped);
  EXPECT_EQ(vga().pixel(100, 50), 15);
  EXPECT_EQ(vga().pixel(199, 50), 15);
  EXPECT_EQ(vga().pixel(200, 50), 4);
  // Reading is relative to the viewport as well: (0, 0) is screen (100, 50), and x 100 is one past
  // its right edge.
  EXPECT_EQ(GfxGetPixel(0, 0), 15);
  EXPECT_EQ(GfxGetPixel(100, 0), -1);

  // Text placed before a ClearRect stays where it was moved to.
  GfxSetViewport(0, 0, 639, 479);
  GfxMoveTo(10, 435);
  ClearRect(0, 435, 639, 479);
  // ClearRect must leave both the position and the full-screen viewport as they were.
  EXPECT_EQ(graphics().x, 10);
  EXPECT_EQ(graphics().y, 435);
  EXPECT_EQ(graphics().view_x1, 0);
  EXPECT_EQ(graphics().view_y2, 479);

  GfxClearScreen(kGfxClearScreen);
  EXPECT_EQ(Count(0), 640 * 480);
}

TEST_F(GfxSurface, CaptureAndPutBackAsPanelsDo) {
  GfxSetColor(15);
  GfxEllipse(kGfxFill, 20, 20, 60, 50);
  GfxSetColor(12);
  GfxMoveTo(10, 30);
  GfxLineTo(70, 30);

  // A 4-byte header, then 4 planes of 31 rows; 61 pixels round up to 8 bytes a row, 996 bytes in
  // all.
  EXPECT_EQ(GfxImageSize(10, 20, 70, 50), 4 + 4 * 31 * 8);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(GfxImageSize(10, 20, 70, 50)) + 1);
  GfxGetImage(10, 20, 70, 50, image.data());
  EXPECT_EQ(GfxStatus(), kGfxOk);
  const std::vector<std::uint8_t> saved(vga().pixels(), vga().pixels() + 640 * 480);

  GfxSetColor(3);
  GfxEllipse(kGfxFill, 0, 0, 100, 100);
  // OR merges with what is on the screen, so the area must be 0 first for the saved image to come
  // back exactly.
  ClearRect(10, 20, 70, 50);
  GfxPutImage(10, 20, image.data(), kGfxPutOr);
  EXPECT_EQ(GfxStatus(), kGfxOk);
  for (int y = 20; y <= 50; ++y) {
    for (int x = 10; x <= 70; ++x)
      ASSERT_EQ(vga().pixel(x, y), saved[y * 640 + x]) << x << "," << y;
  }

  // The pointer shown and hidden by two XOR puts.
  const std::vector<std::uint8_t> before(vga().pixels(), vga().pixels() + 640 * 480);
  // The second XOR of the same image cancels the first, whatever lies underneath.
  GfxPutImage(300, 200, image.data(), kGfxPutXor);
  GfxPutImage(300, 200, image.data(), kGfxPutXor);
  EXPECT_EQ(std::vector<std::uint8_t>(vga().pixels(), vga().pixels() + 640 * 480), before);

  GfxPutImage(600, 460, image.data(), kGfxPutSet);
  EXPECT_EQ(GfxStatus(), kGfxClipped);
  // Screen (639, 479) is 39 right and 19 down in the image, which was taken from (10, 20), so it
  // matches saved (49, 39).
  EXPECT_EQ(vga().pixel(639, 479), saved[39 * 640 + 49]);
  // 9 is not a put action, so the status turns negative.
  GfxPutImage(10, 20, image.data(), 9);
  EXPECT_LT(GfxStatus(), 0);
}

}  // namespace
