#pragma once
// Strokes given as offsets from a glyph's anchor, in the notation the glyph
// tables are written in. Offsets are added in 16-bit integers and only then
// handed to the scaled primitives as floats.

#include <cstdint>

struct GlyphAnchor {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// M(a, b)
void GlyphMove(GlyphAnchor at, int a, int b);
// L(a, b)
void GlyphLine(GlyphAnchor at, int a, int b);
// M(a, b) L(c, d): the common one-segment stroke.
void GlyphSegment(GlyphAnchor at, int a, int b, int c, int d);
// E[a, b, c, d]
void GlyphEllipse(GlyphAnchor at, int a, int b, int c, int d);
// F[a, b, c, d]
void GlyphFilledEllipse(GlyphAnchor at, int a, int b, int c, int d);
// A[a, b, c, d; e, f; g, h]
void GlyphArc(GlyphAnchor at, int a, int b, int c, int d, int e, int f, int g, int h);
// Fill(a, b): flood fill up to the colour being drawn in.
void GlyphFill(GlyphAnchor at, int a, int b);
