#include "display/page_render.h"

#include <cstdio>

#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "display/staff.h"
#include "song/song_model.h"

// Interim page: heading and staff lines, until song elements can be placed.

namespace {

void TextAt(float x, float y, const char* text) {
  ScaledMoveTo(x, y);
  GfxOutText(text);
}

}  // namespace

std::int16_t StaffOfY(std::int16_t y) {
  if (y <= 125) return 1;
  if (y <= 265) return 2;
  if (y <= 405) return 3;
  return 0;
}

void DrawTempo(std::int16_t tempo) {
  ClearRect(20, 5, 80, 40);
  char text[8];
  std::snprintf(text, sizeof text, "%d", tempo);
  TextAt(20, 5, text);
}

void DrawLyricLine(std::int16_t, std::int16_t) {}

void RenderStaff(std::int16_t page, std::int16_t staff) {
  if (staff == 1) {
    ClearRect(0, 0, 639, 30);
    DrawTempo(SongTempo);
    char number[8];
    std::snprintf(number, sizeof number, "%d", page);
    TextAt(614, 0, number);
    TextAt(270, 0, SongPath);
  }
  DrawStaff(0, static_cast<std::int16_t>(55 + 140 * (staff - 1)));
  DrawLyricLine(page, staff);
}

void ShowPage(std::int16_t page) {
  RenderStaff(page, 1);
  RenderStaff(page, 2);
  RenderStaff(page, 3);
  TextAt(215, 450, "Press ALT-F for FEATURES");
}
