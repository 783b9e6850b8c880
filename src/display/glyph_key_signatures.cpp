// Key signatures on a treble staff whose top line is at the anchor's y.
#include <array>

#include "display/glyphs.h"

namespace {

// Heights below the top line, in the order the accidentals are written.
constexpr std::array<std::int16_t, 7> kFlatRows = {5, -10, 10, -5, 15, 0, 20};    // B E A D G C F
constexpr std::array<std::int16_t, 7> kSharpRows = {-10, 5, -15, 0, 15, -5, 10};  // F C G D A E B

}  // namespace

void DrawKeySignature(std::int16_t x, std::int16_t y, std::int16_t index) {
  if (index >= kKeySignatureFirstFlat && index < kKeySignatureFirstSharp) {
    const int count = index - kKeySignatureFirstFlat + 1;
    for (int i = 0; i < count; ++i) {
      DrawFlat(static_cast<std::int16_t>(x + 4 * i), static_cast<std::int16_t>(y + kFlatRows[i]));
    }
  } else if (index >= kKeySignatureFirstSharp && index < kKeySignatureCount) {
    const int count = index - kKeySignatureFirstSharp + 1;
    for (int i = 0; i < count; ++i) {
      DrawSharp(static_cast<std::int16_t>(x + 4 * i), static_cast<std::int16_t>(y + kSharpRows[i]));
    }
  }
  // No accidentals (and any index out of range): nothing.
}
