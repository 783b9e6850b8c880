#pragma once
// Pieces of the screen kept as images in far memory. Positions are design
// space; a null image stands for none and is put as nothing.

#include <cstdint>

// An image in the surface's layout, owned by whoever captured it.
using Image = std::uint8_t*;

// The rectangle's corners are included; null when the far heap cannot hold
// it or the surface reports anything but success.
Image CaptureImage(float x1, float y1, float x2, float y2);
// The puts place the image's top-left at (x, y). A negative surface status
// releases the glyph cache; PutImageOr and PutImageSet then give 1, otherwise
// the status (0 or a positive warning).
std::int16_t PutImageOr(Image image, float x, float y);
std::int16_t PutImageSet(Image image, float x, float y);
void PutImageXor(Image image, float x, float y);
void FreeImage(Image image);
