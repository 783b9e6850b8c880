#include "shell/boxes.h"

#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "shell/startup.h"

namespace {

constexpr std::int16_t kBoxLineColour = 8;

float F(int v) { return static_cast<float>(static_cast<std::int16_t>(v)); }

void Segment(int x1, int y1, int x2, int y2) {
  ScaledMoveTo(F(x1), F(y1));
  ScaledLineTo(F(x2), F(y2));
}

void Fill(int x, int y) { ScaledFloodFill(F(x), F(y), kBoxLineColour); }

// Outer frame, corner lines and inner frame in colour 8. The bottom-right
// corner line runs from (bottom_right_x, B) to (R - 4, B - 4).
void DrawBoxFrame(int x, int y, int r, int b, int bottom_right_x) {
  GfxSetColor(kBoxLineColour);
  ScaledMoveTo(F(x), F(y));
  ScaledLineTo(F(r), F(y));
  ScaledLineTo(F(r), F(b));
  ScaledLineTo(F(x), F(b));
  ScaledLineTo(F(x), F(y));

  Segment(x, y, x + 4, y + 4);
  Segment(r, y, r - 4, y + 4);
  Segment(bottom_right_x, b, r - 4, b - 4);
  Segment(x, b, x + 4, b - 4);

  ScaledMoveTo(F(x + 4), F(y + 4));
  ScaledLineTo(F(r - 4), F(y + 4));
  ScaledLineTo(F(r - 4), F(b - 4));
  ScaledLineTo(F(x + 4), F(b - 4));
  ScaledLineTo(F(x + 4), F(y + 4));
}

}  // namespace

void DrawRaisedBox(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  const std::int16_t remembered = GfxGetColor();
  const int r = x + w;
  const int b = y + h;
  // A short vertical corner line at the bottom right, so the right bevel
  // reaches down to the bottom edge.
  DrawBoxFrame(x, y, r, b, r - 4);

  GfxSetColor(static_cast<std::int16_t>(BackgroundChoice - 8));
  Fill(x + 2, y + 8);      // left bevel
  Fill(x + h - 2, b - 2);  // bottom bevel
  GfxSetColor(BackgroundChoice);
  Fill(x + 8, y + 2);  // top bevel
  Fill(r - 2, y + 8);  // right bevel
  GfxSetColor(remembered);
}

void DrawPressedBox(std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h) {
  const std::int16_t remembered = GfxGetColor();
  const int r = x + w;
  const int b = y + h;
  DrawBoxFrame(x, y, r, b, r);

  // The bottom bevel keeps whatever it shows: the look lasts only a moment.
  GfxSetColor(static_cast<std::int16_t>(BackgroundChoice - 8));
  Fill(x + 2, y + 8);
  Fill(x + 8, y + 2);
  Fill(r - 2, y + 8);
  GfxSetColor(remembered);
}
