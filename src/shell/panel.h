#pragma once
// The pop-up panel pattern: the screen under a panel is saved as an image
// when it opens and put back when it closes. Positions are design space.

#include "display/screen_image.h"

// The image saved under an open panel, or null when it could not be saved.
using SavedRegion = Image;

// One slot per panel, holding nothing of value while its panel is closed.
extern SavedRegion MenuSavedRegion;    // the FEATURES menu
extern SavedRegion HelpSavedRegion;    // HELP
extern SavedRegion QuitSavedRegion;    // the quit question
extern SavedRegion DialogSavedRegion;  // ABOUT and CONFIGURE, never open together

struct PanelRect {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
};

// Captures (x1, y1)-(x2, y2). When it cannot, writes the message to standard
// output and releases the glyph cache; the panel still opens, with nothing to
// put back. The caller clears the inside and draws the panel.
SavedRegion PanelSave(float x1, float y1, float x2, float y2, const char* message);
// Clears the inside, puts the region back with its top-left at (x1, y1) and
// releases it; the slot is empty afterwards.
void PanelRestore(SavedRegion& region, float x1, float y1, PanelRect inside);
