#pragma once
// Screen images in far memory, and the glyph cache of 59 images captured
// from the glyph sheet at start-up.

#include <cstdint>

// An image in the surface's layout; null stands for no image.
using Image = std::uint8_t*;

inline constexpr int kGlyphCacheEntries = 59;
// Entries 1 to 59; entry 0 is unused.
extern Image GlyphCache[kGlyphCacheEntries + 1];

Image CaptureImage(float x1, float y1, float x2, float y2);
std::int16_t PutImageOr(Image image, float x, float y);
std::int16_t PutImageSet(Image image, float x, float y);
void PutImageXor(Image image, float x, float y);
void FreeImage(Image image);
void FreeGlyphImages();
// 0 on success; 1 (with "\nNot enough memory." written) on failure.
std::int16_t BuildGlyphImages();
