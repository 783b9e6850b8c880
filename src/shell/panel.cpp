#include "shell/panel.h"

#include "display/glyph_cache.h"
#include "display/scaled.h"
#include "pc/services/dos.h"

SavedRegion MenuSavedRegion = nullptr;
SavedRegion HelpSavedRegion = nullptr;
SavedRegion QuitSavedRegion = nullptr;
SavedRegion DialogSavedRegion = nullptr;

SavedRegion PanelSave(float x1, float y1, float x2, float y2, const char* message) {
  const SavedRegion region = CaptureImage(x1, y1, x2, y2);
  if (region == nullptr) {
    pc::DosWriteStdout(message);
    // Give the cache's memory back; the score is drawn without glyphs from now on.
    FreeGlyphImages();
  }
  return region;
}

void PanelRestore(SavedRegion& region, float x1, float y1, PanelRect inside) {
  // Cleared to index 0 first, the OR put restores the pixels exactly.
  ClearRect(inside.x1, inside.y1, inside.x2, inside.y2);
  PutImageOr(region, x1, y1);
  FreeImage(region);
  region = nullptr;
}
