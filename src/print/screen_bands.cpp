#include "print/screen_bands.h"

#include <array>

#include "display/gfx_surface.h"
#include "pc/services/conio.h"
#include "pc/services/key_codes.h"
#include "print/printer_init.h"

namespace {

constexpr int kImageColumns = 640;
constexpr int kMarginColumns = 178;

// ESC L with the column count, low byte first.
constexpr std::array<std::uint8_t, 4> kMarginImage = {0x1B, 0x4C, kMarginColumns, 0x00};
constexpr std::array<std::uint8_t, 4> kScreenImage = {0x1B, 0x4C, kImageColumns & 0xFF,
                                                      kImageColumns >> 8};
// CR, line spacing 14/216 inch, LF: the paper moves on by one band.
constexpr std::array<std::uint8_t, 5> kEndOfBand = {0x0D, 0x1B, 0x33, 0x0E, 0x0A};

std::array<std::uint8_t, kMarginColumns> BandMargin = {};
std::array<std::uint8_t, kImageColumns> BandColumns = {};

// Bit 7 is the band's first row, bit 0 its eighth; any colour but 0 is a dot.
void ReadBand(std::int16_t band) {
  const std::int16_t top = static_cast<std::int16_t>(band * 8 + 1);
  for (std::int16_t x = 0; x < kImageColumns; ++x) {
    std::uint8_t column = 0;
    for (std::int16_t row = 0; row < 8; ++row) {
      if (GfxGetPixel(x, static_cast<std::int16_t>(top + row)) != 0) column |= 0x80 >> row;
    }
    BandColumns[x] = column;
  }
}

}  // namespace

int PrintScreenBands(std::int16_t firstBand, std::int16_t endBand) {
  int key = 0;
  for (std::int16_t band = firstBand; band < endBand; ++band) {
    if (pc::ConsoleKeyWaiting()) {
      key = pc::ConsoleReadKey();
      if (key == pc::kKeyEscape) return pc::kKeyEscape;
    }
    ReadBand(band);
    PrinterSend(kMarginImage.data(), static_cast<int>(kMarginImage.size()));
    PrinterSend(BandMargin.data(), static_cast<int>(BandMargin.size()));
    PrinterSend(kScreenImage.data(), static_cast<int>(kScreenImage.size()));
    PrinterSend(BandColumns.data(), static_cast<int>(BandColumns.size()));
    PrinterSend(kEndOfBand.data(), static_cast<int>(kEndOfBand.size()));
  }
  return key;
}
