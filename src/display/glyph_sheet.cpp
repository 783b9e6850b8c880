// The glyph sheet: every glyph drawn once at a fixed place so that the glyph
// cache can be cut from the screen.
#include "display/glyphs.h"
#include "display/scaled.h"

namespace {

void DrawKeySignatureRow(std::int16_t y) {
  for (std::int16_t k = 0; k < kKeySignatureCount; ++k) {
    DrawKeySignature(static_cast<std::int16_t>(5 + 40 * k), y, k);
  }
}

}  // namespace

void DrawGlyphSheet() {
  DrawBassClef(10, 195);
  DrawTrebleClefOctave(60, 195);
  DrawTrebleClef(110, 195);
  DrawWholeNote(150, 220);

  DrawHalfNoteUp(170, 220);
  DrawQuarterNoteUp(190, 220);
  DrawEighthNoteUp(210, 220);
  DrawSixteenthNoteUp(230, 220);
  DrawThirtySecondNoteUp(250, 220);

  DrawHalfNoteDown(270, 220);
  DrawQuarterNoteDown(290, 220);
  DrawEighthNoteDown(310, 220);
  DrawSixteenthNoteDown(330, 220);
  DrawThirtySecondNoteDown(350, 220);

  DrawWholeRest(370, 195);
  DrawHalfRest(395, 195);
  DrawQuarterRest(415, 195);
  DrawEighthRest(435, 195);
  DrawSixteenthRest(455, 195);
  DrawThirtySecondRest(475, 195);

  DrawSharp(495, 195);
  DrawFlat(515, 195);
  DrawNatural(535, 205);

  // The small note: both scales halved for this one glyph, so it lands with
  // its head centre at pixel (560, 205).
  const float saved_x = ScaleX;
  const float saved_y = ScaleY;
  ScaleX *= 0.5f;
  ScaleY *= 0.5f;
  DrawQuarterNoteDown(1120, 410);
  ScaleX = saved_x;
  ScaleY = saved_y;

  DrawKeySignatureRow(55);
  DrawKeySignatureRow(345);
}
