// Note painters: anchor at the centre of the head. Down stems hang from the
// head's left side, up stems rise from its right side, 35 units long.
#include "display/glyph_strokes.h"
#include "display/glyphs.h"

namespace {

void OpenHead(GlyphAnchor at) { GlyphEllipse(at, -4, -4, 4, 4); }

// The flag of a stem-down note, curling up from the stem's foot.
void FlagDown(GlyphAnchor at) {
  GlyphMove(at, 2, 25);
  GlyphArc(at, -4, -4, 4, 35, 2, 20, 4, 2);
}

void FlagUp(GlyphAnchor at) {
  GlyphMove(at, -2, -25);
  GlyphArc(at, -4, -35, 4, 4, -2, -20, -4, -2);
}

// Head, stem with its first flag line, the further flag lines 5 units apart,
// then the curled flag. The eighth's down stem starts one unit below the
// head's centre line, the shorter notes' on it.
void FlaggedNoteDown(GlyphAnchor at, int stem_start, int further_flags) {
  FilledHead(at.x, at.y);
  GlyphSegment(at, -4, stem_start, -4, 35);
  GlyphLine(at, 3, 25);
  for (int k = 1; k <= further_flags; ++k) GlyphSegment(at, -4, 35 - 5 * k, 3, 25 - 5 * k);
  FlagDown(at);
}

void FlaggedNoteUp(GlyphAnchor at, int further_flags) {
  FilledHead(at.x, at.y);
  GlyphSegment(at, 4, 1, 4, -35);
  GlyphLine(at, -3, -25);
  for (int k = 1; k <= further_flags; ++k) GlyphSegment(at, 4, -35 + 5 * k, -3, -25 + 5 * k);
  FlagUp(at);
}

}  // namespace

void FilledHead(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  GlyphFilledEllipse(at, -4, -4, 4, 4);
  GlyphEllipse(at, -3, -3, 3, 3);
  GlyphEllipse(at, -2, -2, 2, 2);
  GlyphEllipse(at, -1, -1, 1, 1);
}

void DrawWholeNote(std::int16_t x, std::int16_t y) { OpenHead({x, y}); }

void DrawHalfNoteDown(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  OpenHead(at);
  GlyphSegment(at, -4, 0, -4, 35);
}

void DrawHalfNoteUp(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  OpenHead(at);
  GlyphSegment(at, 4, 0, 4, -35);
}

void DrawQuarterNoteDown(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  FilledHead(x, y);
  GlyphSegment(at, -4, 0, -4, 35);
}

void DrawQuarterNoteUp(std::int16_t x, std::int16_t y) {
  const GlyphAnchor at{x, y};
  FilledHead(x, y);
  GlyphSegment(at, 4, 0, 4, -35);
}

void DrawEighthNoteDown(std::int16_t x, std::int16_t y) { FlaggedNoteDown({x, y}, 1, 0); }

void DrawEighthNoteUp(std::int16_t x, std::int16_t y) { FlaggedNoteUp({x, y}, 0); }

void DrawSixteenthNoteDown(std::int16_t x, std::int16_t y) { FlaggedNoteDown({x, y}, 0, 1); }

void DrawSixteenthNoteUp(std::int16_t x, std::int16_t y) { FlaggedNoteUp({x, y}, 1); }

void DrawThirtySecondNoteDown(std::int16_t x, std::int16_t y) { FlaggedNoteDown({x, y}, 0, 2); }

void DrawThirtySecondNoteUp(std::int16_t x, std::int16_t y) { FlaggedNoteUp({x, y}, 2); }
