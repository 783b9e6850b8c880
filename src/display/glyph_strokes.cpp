/*
 * Turns offsets from a glyph's anchor into absolute design-space positions and hands them to the
 * scaled primitives. Order matters for the pen strokes: a line starts wherever the move or line
 * before it left the pen.
 */
#include "display/glyph_strokes.h"

#include "display/gfx_surface.h"
#include "display/scaled.h"

namespace {

// The sum is cut to 16 bits before it becomes a float: an anchor of 32760 plus 10 wraps to -32766.
float OffsetX(GlyphAnchor at, int a) { return static_cast<std::int16_t>(at.x + a); }
float OffsetY(GlyphAnchor at, int b) { return static_cast<std::int16_t>(at.y + b); }

}  // namespace

void GlyphMove(GlyphAnchor at, int a, int b) { ScaledMoveTo(OffsetX(at, a), OffsetY(at, b)); }

void GlyphLine(GlyphAnchor at, int a, int b) { ScaledLineTo(OffsetX(at, a), OffsetY(at, b)); }

void GlyphSegment(GlyphAnchor at, int a, int b, int c, int d) {
  GlyphMove(at, a, b);
  GlyphLine(at, c, d);
}

void GlyphEllipse(GlyphAnchor at, int a, int b, int c, int d) {
  ScaledEllipse(OffsetX(at, a), OffsetY(at, b), OffsetX(at, c), OffsetY(at, d));
}

void GlyphFilledEllipse(GlyphAnchor at, int a, int b, int c, int d) {
  ScaledFilledEllipse(OffsetX(at, a), OffsetY(at, b), OffsetX(at, c), OffsetY(at, d));
}

void GlyphArc(GlyphAnchor at, int a, int b, int c, int d, int e, int f, int g, int h) {
  ScaledArc(OffsetX(at, a), OffsetY(at, b), OffsetX(at, c), OffsetY(at, d), OffsetX(at, e),
            OffsetY(at, f), OffsetX(at, g), OffsetY(at, h));
}

void GlyphFill(GlyphAnchor at, int a, int b) {
  // The fill stops at the current colour, so the outline must already stand, closed, in that same
  // colour.
  const std::int16_t colour = GfxGetColor();
  ScaledFloodFill(OffsetX(at, a), OffsetY(at, b), colour);
}
