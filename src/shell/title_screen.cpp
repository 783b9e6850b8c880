/*
 * Paints the title screen in one pass, nested arcs first and the text after them, with colour and
 * font set as drawing state that holds until the next call, so the fonts must be loaded
 * beforehand.
 */
#include "shell/title_screen.h"

#include <cstdint>

#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "shell/startup.h"

namespace {

struct ArcBand {
  std::int16_t count;
  std::int16_t colour;
};

// The counts add up to 74, and k runs on from band to band: the fifth band draws arcs 25 to 52 in
// colour 14.
constexpr ArcBand kArcBands[] = {{6, 5},   {6, 6},   {6, 4},  {6, 12},
                                 {28, 14}, {10, 10}, {6, 11}, {6, 9}};

// Arc k: each box one unit inside the last on the left, right and top.
void DrawTitleArc(std::int16_t k) { ScaledArc(k, k - 50, 639 - k, 260, 450 - k, 260, 300 + k, 50); }

void TextAt(std::int16_t x, std::int16_t y, const char* text) {
  ScaledMoveTo(x, y);
  GfxOutText(text);
}

}  // namespace

void DrawTitleScreen() {
  GfxClearScreen(kGfxClearScreen);
  std::int16_t k = 0;
  for (const ArcBand& band : kArcBands) {
    GfxSetColor(band.colour);
    for (std::int16_t i = 0; i < band.count; ++i) DrawTitleArc(++k);
  }

  GfxSetColor(14);
  SelectFont4();
  TextAt(120, 140, "KivoPlay");
  TextAt(220, 200, "Music Player");

  GfxSetColor(10);
  SelectFont2();
  TextAt(140, 420, "A KivoPlay project player for KV1 songs");
  ScaledEllipse(10, 461, 25, 476);
  TextAt(14, 455, "c");
  TextAt(25, 457, " The KivoPlay contributors.");
  TextAt(480, 457, "All rights reserved.");
  GfxSetColor(15);
}
