#pragma once
// The glyph cache: 59 images cut from the glyph sheet at start-up, placed by
// the page renderer instead of stroking glyphs.

#include <cstdint>

#include "display/screen_image.h"

inline constexpr int kGlyphCacheEntries = 59;
// Entries 1 to 59 in capture order; entry 0 is unused. Absent entries are null.
extern Image GlyphCache[kGlyphCacheEntries + 1];

inline constexpr int kGlyphPointer = 59;

// The design-space rectangle (corners included) entry 1 to 59 is cut from.
struct GlyphRect {
  float x1 = 0;
  float y1 = 0;
  float x2 = 0;
  float y2 = 0;
};
GlyphRect GlyphCacheRect(int entry);

// Releases every held entry and marks it absent.
void FreeGlyphImages();
// Cuts the cache from the glyph sheet on the screen: 0 on success; 1, with
// "\nNot enough memory." written and nothing kept, when memory runs out.
std::int16_t BuildGlyphImages();
