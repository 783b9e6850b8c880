#pragma once
// DM PRINT: every page of the current song drawn on the screen, read back
// pixel by pixel and sent to a dot-matrix printer on LPT1 as eight-dot
// bit-image bands, two screen pages to a sheet.

#include <cstdint>

inline constexpr std::uint8_t kPrinterNone = 0xFF;
// Band b covers screen rows 8b + 1 to 8b + 8; the hint line below band 53
// is never printed, nor page 2's heading area above band 4.
inline constexpr std::int16_t kFirstBandOfPageOne = 0;
inline constexpr std::int16_t kFirstBandOfLaterPages = 4;
inline constexpr std::int16_t kEndBand = 54;

// The FEATURES command.
void DmPrint();
// Printer 0 when a printer is ready, after the set-up string is sent;
// kPrinterNone (nothing sent) otherwise.
std::uint8_t PrinterInit();
// Bands firstBand to endBand - 1 of the screen; the last key read before a
// band, 27 when it was Escape (printing stops there), 0 when none.
int PrintScreenBands(std::int16_t firstBand, std::int16_t endBand);
// 1 when the current song holds an element on the page, else 0.
std::int16_t PageHasNotes(std::int16_t page);

// Each byte through the BIOS printer service to printer 0, one call a byte.
void PrinterSend(const std::uint8_t* bytes, int count);
