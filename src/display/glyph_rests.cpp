// Rest painters: anchor at the top of the glyph's cell.
#include "display/glyph_strokes.h"
#include "display/glyphs.h"

// The line spans 8 units either side of the anchor and the block 4, so x is the rest's centre.
void DrawWholeRest(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphSegment(at, -8, 10, 8, 10);
  // A block hanging under the line.
  for (int b = 11; b <= 14; ++b) GlyphSegment(at, -4, b, 4, b);
}

void DrawHalfRest(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphSegment(at, -8, 20, 8, 20);
  // A block standing on the line.
  for (int b = 19; b >= 16; --b) GlyphSegment(at, -4, b, 4, b);
}

void DrawQuarterRest(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphSegment(at, -2, 5, 4, 15);
  GlyphSegment(at, 4, 15, 1, 22);
  GlyphSegment(at, -2, 17, 1, 22);
  GlyphSegment(at, 1, 10, -2, 17);
  GlyphSegment(at, -2, 17, 4, 27);
  GlyphArc(at, 0, 27, 4, 38, 4, 29, 2, 38);
  GlyphArc(at, -2, 24, 6, 36, 2, 24, 0, 35);
  // Both fills wait until the strokes and arcs are down, as these outlines limit how far they
  // spread.
  GlyphFill(at, 1, 15);
  GlyphFill(at, 0, 26);
}

void DrawEighthRest(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphSegment(at, 6, 5, 4, 35);
  GlyphFilledEllipse(at, -4, 13, 0, 17);
  GlyphSegment(at, 0, 15, 6, 5);
}

// Adds a second bulb and connector 10 units lower to the eighth rest. The stem slants from (6, 5)
// to (4, 35), so at row 15 it is near 5, where this connector ends.
void DrawSixteenthRest(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  DrawEighthRest(x, y);
  GlyphFilledEllipse(at, -4, 23, 0, 27);
  GlyphSegment(at, 0, 25, 5, 15);
}

// Builds on the sixteenth rest in the same way; by row 25 the stem is near 4.67, and the third
// connector ends at 4.
void DrawThirtySecondRest(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  DrawSixteenthRest(x, y);
  GlyphFilledEllipse(at, -4, 33, 0, 37);
  GlyphSegment(at, 0, 35, 4, 25);
}
