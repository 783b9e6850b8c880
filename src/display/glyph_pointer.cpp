// The selection pointer: one-column strokes forming a wedge that points left
// with a short tail.
#include <array>

#include "display/glyph_strokes.h"
#include "display/glyphs.h"

namespace {

struct PointerColumn {
  int a = 0;       // column offset
  int top = 0;     // first row offset
  int bottom = 0;  // last row offset
};

constexpr std::array<PointerColumn, 10> kPointerColumns = {{
    {14, 1, 10},
    {13, 2, 10},
    {12, 3, 9},
    {11, 4, 10},
    {10, 5, 12},
    {9, 6, 8},
    {9, 10, 13},
    {8, 7, 8},
    {8, 12, 13},
    {7, 8, 8},
}};

}  // namespace

void DrawPointer(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  for (const PointerColumn& c : kPointerColumns) GlyphSegment(at, c.a, c.top, c.a, c.bottom);
}
