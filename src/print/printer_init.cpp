/*
 * Checks the printer's status through the BIOS, initialises it unless already idle, and sends the
 * set-up string only if the final status is one of two accepted values.
 */
#include "print/printer_init.h"

#include <array>

#include "pc/services/bios.h"

namespace {

constexpr std::uint8_t kReadyIdle = 0x90;
constexpr std::uint8_t kReadySelected = 0x10;

// Ends in ESC 3 1 and ESC n 2; sent once at the start of every DM PRINT.
constexpr std::array<std::uint8_t, 16> kSetUpString = {
    0x00, 0x1B, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00, 0xD8, 0x00, 0x1B, 0x33, 0x01, 0x1B, 0x6E, 0x02,
};

}  // namespace

void PrinterSend(const std::uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) pc::BiosPrinter(pc::kBiosPrintByte, 0, bytes[i]);
}

std::uint8_t PrinterInit() {
  std::uint8_t status = 0;
  // The top two bits hold the port count, 0 to 3: 0x4000 gives 1.
  const int printer_ports = pc::BiosEquipmentWord() >> 14 & 3;
  if (printer_ports > 0) {
    status = static_cast<std::uint8_t>(pc::BiosPrinter(pc::kBiosPrinterStatus, 0, 0));
    if (status != kReadyIdle) {
      status = static_cast<std::uint8_t>(pc::BiosPrinter(pc::kBiosPrinterInitialise, 0, 0));
    }
  }
  // Without a port, status is still 0, matches neither value and ends here as well.
  if (status != kReadySelected && status != kReadyIdle) return kPrinterNone;
  PrinterSend(kSetUpString.data(), static_cast<int>(kSetUpString.size()));
  return 0;
}
