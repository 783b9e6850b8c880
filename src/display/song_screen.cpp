/*
 * Forwards drawing requests to the scaled primitives, the page renderer and the staff drawing. It
 * keeps no state itself; the pen position and text direction live in the surface.
 */
#include "display/song_screen.h"

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/page_render.h"
#include "display/scaled.h"
#include "display/screen_image.h"
#include "display/staff.h"

void ScreenText(float x, float y, const char* text) {
  ScaledMoveTo(x, y);
  GfxOutText(text);
}

void ScreenTextLeftToRight() { GfxSetTextVector(1, 0); }

void ScreenLine(float x1, float y1, float x2, float y2) {
  ScaledMoveTo(x1, y1);
  ScaledLineTo(x2, y2);
}

void ScreenFrame(float x1, float y1, float x2, float y2) {
  // One continuous pen path that returns to its first corner, which closes the frame.
  ScaledMoveTo(x1, y1);
  ScaledLineTo(x2, y1);
  ScaledLineTo(x2, y2);
  ScaledLineTo(x1, y2);
  ScaledLineTo(x1, y1);
}

void ScreenClear(float x1, float y1, float x2, float y2) { ClearRect(x1, y1, x2, y2); }

// To move the pointer, call this at the old position first and then at the new one.
void ScreenTogglePointer(float x, float y) { PutImageXor(GlyphCache[kGlyphPointer], x, y); }

void ScreenShowPage(std::int16_t page) {
  // Rendering a page clears little beyond its heading, so the previous page must go first.
  GfxClearScreen(kGfxClearScreen);
  ShowPage(page);
}

void ScreenEmptyStaff(float top, float bottom, std::int16_t staff_top) {
  // Clearing comes first because the staff may lie inside the band.
  ClearRect(0, top, 639, bottom);
  DrawStaff(0, staff_top);
}

void ScreenStaff(std::int16_t page, std::int16_t staff) { RenderStaff(page, staff); }
