#include "display/glyph_cache.h"

#include "display/glyphs.h"
#include "display/scaled.h"
#include "pc/services/conio.h"
#include "pc/services/dos.h"

Image GlyphCache[kGlyphCacheEntries + 1] = {};

namespace {

GlyphRect KeySignatureRect(int k, float top) {
  return {static_cast<float>(3 + 40 * k), top, static_cast<float>(37 + 40 * k), top + 65};
}

// A 15-unit-wide cell whose left edge is at x.
GlyphRect Cell(int x, int y1, int y2) {
  return {static_cast<float>(x), static_cast<float>(y1), static_cast<float>(x + 14),
          static_cast<float>(y2)};
}

// Captures one entry; false when memory ran out, after reporting it and
// releasing what was captured so far.
bool CaptureEntry(int entry) {
  const GlyphRect r = GlyphCacheRect(entry);
  GlyphCache[entry] = CaptureImage(r.x1, r.y1, r.x2, r.y2);
  if (GlyphCache[entry] != nullptr) return true;
  pc::DosWriteStdout("\nNot enough memory.");
  FreeGlyphImages();
  return false;
}

}  // namespace

GlyphRect GlyphCacheRect(int entry) {
  if (entry == 1) return {105, 177, 143, 270};  // treble clef
  if (entry == 2) return {55, 177, 93, 270};    // treble clef with 8
  if (entry == 3) return {6, 177, 44, 270};     // bass clef
  if (entry == 4) return {0, 37, 38, 130};      // blank
  if (entry == 5) return KeySignatureRect(0, 40);
  if (entry >= 6 && entry <= 19) return KeySignatureRect(entry - 5, 40);  // treble flats, sharps
  if (entry == 20) return KeySignatureRect(0, 40);                        // cut from the treble row
  // Bass signatures sit 10 units higher in their images than the treble ones.
  if (entry >= 21 && entry <= 34) return KeySignatureRect(entry - 20, 320);
  if (entry == 35) return Cell(143, 210, 258);  // whole note, head high
  if (entry == 36) return Cell(143, 180, 228);  // whole note, head low
  if (entry >= 37 && entry <= 41) return Cell(163 + 20 * (entry - 37), 180, 228);
  if (entry >= 42 && entry <= 46) return Cell(263 + 20 * (entry - 42), 210, 258);
  if (entry == 47) return Cell(363, 200, 215);  // whole rest
  if (entry == 48) return Cell(388, 205, 220);  // half rest
  if (entry >= 49 && entry <= 52) return Cell(408 + 20 * (entry - 49), 195, 235);
  if (entry == 53) return {0, 20, 16, 130};      // blank
  if (entry == 54) return {553, 200, 565, 225};  // small quarter note
  if (entry == 55) return Cell(488, 195, 215);   // sharp
  if (entry == 56) return Cell(506, 195, 215);   // flat
  if (entry == 57) return Cell(528, 195, 215);   // natural
  if (entry == 58) return {55, 290, 72, 310};    // blank
  if (entry == 59) return {25, 290, 36, 305};    // pointer
  return {};
}

void FreeGlyphImages() {
  for (Image& image : GlyphCache) {
    if (image != nullptr) {
      FreeImage(image);
      image = nullptr;
    }
  }
}

std::int16_t BuildGlyphImages() {
  // Keys typed during the start pauses must not reach the main loop.
  while (pc::ConsoleKeyWaiting()) pc::ConsoleReadKey();

  for (int entry = 1; entry <= 57; ++entry) {
    if (!CaptureEntry(entry)) return 1;
  }
  ClearRect(0, 435, 639, 479);
  if (!CaptureEntry(58)) return 1;
  DrawPointer(20, 290);
  if (!CaptureEntry(59)) return 1;
  PutImageSet(GlyphCache[59], 18, 288);
  ClearRect(25, 290, 36, 305);
  return 0;
}
