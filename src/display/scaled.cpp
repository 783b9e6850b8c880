/*
 * Converts design-space positions to pixels with ScaleX and ScaleY and passes them to the graphics
 * surface. Both factors must be set before drawing: while they are 0, every position lands on
 * pixel 0.
 */
#include "display/scaled.h"

#include "display/gfx_surface.h"

float ScaleX = 0.0f;
float ScaleY = 0.0f;

std::int16_t ToPixelX(float x) {
  const float product = x * ScaleX;
  // The cast drops the fraction: 10.9 becomes 10 and -0.5 becomes 0.
  return static_cast<std::int16_t>(static_cast<std::int32_t>(product));
}

std::int16_t ToPixelY(float y) {
  const float product = y * ScaleY;
  return static_cast<std::int16_t>(static_cast<std::int32_t>(product));
}

void ScaledMoveTo(float x, float y) { GfxMoveTo(ToPixelX(x), ToPixelY(y)); }

void ScaledLineTo(float x, float y) { GfxLineTo(ToPixelX(x), ToPixelY(y)); }

void ScaledArc(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  GfxArc(ToPixelX(x1), ToPixelY(y1), ToPixelX(x2), ToPixelY(y2), ToPixelX(x3), ToPixelY(y3),
         ToPixelX(x4), ToPixelY(y4));
}

void ScaledEllipse(float x1, float y1, float x2, float y2) {
  GfxEllipse(kGfxOutline, ToPixelX(x1), ToPixelY(y1), ToPixelX(x2), ToPixelY(y2));
}

void ScaledFilledEllipse(float x1, float y1, float x2, float y2) {
  GfxEllipse(kGfxFill, ToPixelX(x1), ToPixelY(y1), ToPixelX(x2), ToPixelY(y2));
}

void ScaledFloodFill(float x, float y, std::int16_t boundary) {
  GfxFloodFill(ToPixelX(x), ToPixelY(y), boundary);
}

void ClearRect(float x1, float y1, float x2, float y2) {
  // The surface clears a whole viewport, so the rectangle briefly becomes one.
  GfxSetViewport(ToPixelX(x1), ToPixelY(y1), ToPixelX(x2), ToPixelY(y2));
  GfxClearScreen(kGfxClearViewport);
  // Back to the full screen; otherwise later drawing would stay confined to the rectangle just
  // cleared.
  GfxSetViewport(0, 0, ToPixelX(639), ToPixelY(479));
}
