// Clef painters: anchor at the top of the glyph's main stroke.
#include "display/glyph_strokes.h"
#include "display/glyphs.h"

void DrawBassClef(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphFilledEllipse(at, -2, 7, 4, 13);
  GlyphArc(at, -2, 0, 18, 20, 8, 0, -2, 10);
  GlyphArc(at, -2, 0, 18, 40, 8, 40, 8, 10);
  GlyphArc(at, 0, 0, 20, 20, 19, 13, 8, 0);
  GlyphArc(at, 0, 0, 20, 30, 23, 29, 18, 12);
  GlyphFilledEllipse(at, 24, 3, 30, 7);
  GlyphFilledEllipse(at, 24, 13, 30, 17);
  // The fill follows the arcs because they have to be on the screen to bound it.
  GlyphFill(at, 18, 8);
}

// The upper loop rises 15 units above the anchor. On the sheet that is y 180, still inside the
// cache cut, which starts at 177.
void DrawTrebleClef(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphFilledEllipse(at, -2, 54, 4, 60);
  GlyphArc(at, 10, 20, 27, 40, 18, 40, 10, 35);
  GlyphArc(at, -18, 20, 18, 60, 2, 60, 18, 40);
  GlyphArc(at, 13, -15, 18, 15, 18, 0, 13, 0);
  GlyphSegment(at, 13, 0, 18, 40);
  GlyphArc(at, 2, 20, 34, 40, 2, 28, 18, 40);
  GlyphSegment(at, 2, 28, 17, 0);
}

void DrawTrebleClefOctave(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  DrawTrebleClef(x, y);
  // A small 8 below the clef.
  GlyphEllipse(at, -1, 60, 5, 67);
  // The two loops share the edge at 67. Anchored at y 195 on the sheet, the lower one ends at 269,
  // just inside the cut's bottom at 270.
  GlyphEllipse(at, -2, 67, 6, 74);
}
