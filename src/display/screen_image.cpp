/*
 * Copies screen rectangles into far-heap buffers and puts them back by OR, by XOR or as they are.
 * Positions are scaled here but images are stored as pixels, so an image keeps the size it had
 * when captured. The three puts share one routine for status and failure.
 */
#include "display/screen_image.h"

#include <cstddef>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/scaled.h"
#include "pc/services/far_heap.h"

namespace {

std::int16_t PutImage(Image image, float x, float y, std::int16_t action) {
  if (image == nullptr) return 0;
  GfxPutImage(ToPixelX(x), ToPixelY(y), image, action);
  // Read straight after the put, before another surface call can replace it.
  const std::int16_t status = GfxStatus();
  if (status < 0) {
    FreeGlyphImages();
    return 1;
  }
  return status;
}

}  // namespace

Image CaptureImage(float x1, float y1, float x2, float y2) {
  // Converted once, so that the size and the capture refer to exactly the same pixels.
  const std::int16_t px1 = ToPixelX(x1);
  const std::int16_t py1 = ToPixelY(y1);
  const std::int16_t px2 = ToPixelX(x2);
  const std::int16_t py2 = ToPixelY(y2);
  const std::int32_t bytes = GfxImageSize(px1, py1, px2, py2);
  auto* buffer = static_cast<Image>(pc::FarAlloc(static_cast<std::size_t>(bytes) + 1));
  if (buffer == nullptr) return nullptr;
  GfxGetImage(px1, py1, px2, py2, buffer);
  // Warnings count as failure too: a clipped capture would not put back whole.
  if (GfxStatus() != kGfxOk) {
    // The caller gets null and cannot release the buffer, so it goes here.
    pc::FarFree(buffer);
    return nullptr;
  }
  return buffer;
}

std::int16_t PutImageOr(Image image, float x, float y) { return PutImage(image, x, y, kGfxPutOr); }

std::int16_t PutImageSet(Image image, float x, float y) {
  return PutImage(image, x, y, kGfxPutSet);
}

// Putting the same image twice at one place restores the pixels. The status is dropped, but a
// failure still releases the glyph cache.
void PutImageXor(Image image, float x, float y) { PutImage(image, x, y, kGfxPutXor); }

void FreeImage(Image image) {
  if (image != nullptr) pc::FarFree(image);
}
