#pragma once
// The graphics adapter as the program's graphics library reaches it: the
// video modes, the mode-18 rasteriser, the registered fonts and the library's
// own state. Coordinates are physical pixels, y downward; drawing is in the
// state's colour, clipped to its viewport.

#include <cstdint>
#include <string_view>

#include "pc/services/graphics_types.h"

namespace pc {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 480;

// The graphics library's state; setting a video mode resets it.
struct GraphicsState {
  std::uint8_t colour = 15;
  int x = 0;  // current position
  int y = 0;
  // Viewport: clip rectangle (inclusive), whose top-left is the origin of the
  // library's coordinates.
  int view_x1 = 0;
  int view_y1 = 0;
  int view_x2 = kGraphicsWidth - 1;
  int view_y2 = kGraphicsHeight - 1;
  int text_dx = 1;  // text direction vector
  int text_dy = 0;
  std::int16_t text_attribute = 7;
  std::int16_t status = 0;  // of the last call: 0, negative error, positive warning
};

// The state of the running machine's graphics library.
GraphicsState& Graphics();

// --- The adapter and its modes ---
std::uint8_t GraphicsVideoMode();
// The highest-resolution graphics mode the adapter offers.
std::uint8_t GraphicsHighestMode();
bool GraphicsOffersMode(std::uint8_t mode);
// Through the BIOS: the screen is cleared, the text cursor goes home and the
// library's state starts afresh.
void GraphicsSetVideoMode(std::uint8_t mode);

// Adapter, monitor and memory codes as a graphics library reports them.
struct GraphicsDisplay {
  std::int16_t adapter = 0;
  std::int16_t monitor = 0;
  std::int16_t memory_kb = 0;
};
GraphicsDisplay GraphicsDisplayInfo();

// Background as 0x00BBGGRR with 6-bit parts.
std::uint32_t GraphicsBackground();
void GraphicsSetBackground(std::uint32_t bgr);

// --- Drawing ---
// The whole screen, or only the viewport, to the background colour.
void GraphicsClear(bool viewport_only);
// Corners in any order, kept to the screen; false (nothing changed) when no
// part lies on the screen.
bool GraphicsSetViewport(int x1, int y1, int x2, int y2);
// Both endpoints drawn.
DrawOutcome GraphicsLine(int x1, int y1, int x2, int y2);
// Inscribed in the box (corners in any order).
DrawOutcome GraphicsEllipse(int x1, int y1, int x2, int y2, bool filled);
// Counter-clockwise from the ray through the start point to the ray through
// the end point, both from the box's centre.
DrawOutcome GraphicsArc(int x1, int y1, int x2, int y2, int start_x, int start_y, int end_x,
                        int end_y);
DrawOutcome GraphicsFloodFill(int x, int y, std::uint8_t boundary);
// -1 outside the viewport.
int GraphicsReadPixel(int x, int y);

// --- Images in the planar layout of mode 18 ---
std::int64_t GraphicsImageBytes(int width, int height);
// Unclipped by the viewport: pixels off the screen read as 0 (kClipped).
DrawOutcome GraphicsGetImage(int x1, int y1, int x2, int y2, std::uint8_t* buffer);
DrawOutcome GraphicsPutImage(int x, int y, const std::uint8_t* buffer, ImageAction action);

// --- Fonts and text ---
// The fonts of a font file (a DOS path) after those registered: the count,
// 0 when the file holds no font, -1 when there is no such file.
int GraphicsRegisterFonts(const char* dos_path);
void GraphicsUnregisterFonts();
// Font number (1-based); false when there is no such font.
bool GraphicsSelectFont(int number);
bool GraphicsFontSelected();
FontMetrics GraphicsFontMetrics();
// Text in the selected font, its cell's top-left at the current position,
// which then moves past it.
void GraphicsDrawText(std::string_view text);
// Text at the BIOS teletype's cursor in its 8 x 16 font.
void GraphicsTeletypeText(std::string_view text, std::uint8_t colour);

}  // namespace pc
