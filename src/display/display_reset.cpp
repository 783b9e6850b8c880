/*
 * Overwrites the module's shared globals with start values, dropping cached image handles without
 * freeing them.
 */
#include "display/display_reset.h"

#include "display/glyph_cache.h"
#include "display/menu_pointer.h"
#include "display/scaled.h"

void ResetDisplay() {
  ScaleX = 0.0f;
  ScaleY = 0.0f;
  for (Image& entry : GlyphCache) entry = nullptr;
  MenuPointerX = 320;
  MenuPointerY = 20;
}
