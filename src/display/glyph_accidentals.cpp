// Accidental painters, each with its own anchor: the sharp centred 10 units
// below it, the flat's bowl 15 below, the natural on it.
#include "display/glyph_strokes.h"
#include "display/glyphs.h"

void DrawSharp(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphSegment(at, 1, 4, 1, 18);
  GlyphSegment(at, 5, 2, 5, 16);
  GlyphSegment(at, 0, 8, 6, 6);
  GlyphSegment(at, 0, 15, 6, 13);
}

void DrawFlat(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphSegment(at, 0, 4, 0, 18);
  GlyphArc(at, 0, 12, 5, 18, 0, 22, 0, 12);
}

void DrawNatural(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphSegment(at, 1, -7, 1, 2);
  GlyphSegment(at, 5, -2, 5, 7);
  GlyphSegment(at, 1, -2, 5, -2);
  GlyphSegment(at, 1, 2, 5, 2);
}
