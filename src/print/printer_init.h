#pragma once
// The printer on LPT1 as DM PRINT finds it: made ready, given its set-up
// string, then sent bytes one at a time through the BIOS.

#include <cstdint>

inline constexpr std::uint8_t kPrinterNone = 0xFF;

// Printer 0 when a printer is ready, after the set-up string is sent;
// kPrinterNone (nothing sent) otherwise.
std::uint8_t PrinterInit();
// Each byte through the BIOS printer service to printer 0, one call a byte.
void PrinterSend(const std::uint8_t* bytes, int count);
