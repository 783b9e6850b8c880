// Interrupt 0x17: the BIOS printer service on LPT1.

#include <chrono>

#include "pc/machine.h"
#include "pc/services/bios.h"

namespace pc {
namespace {

// Port accesses the BIOS makes for each service: printing writes the data,
// reads the status and raises and lowers the strobe; initialising lowers and
// raises the init line and reads the status; the status is one read.
constexpr int kPrintAccesses = 4;
constexpr int kInitialiseAccesses = 3;
constexpr int kStatusAccesses = 1;

constexpr std::uint8_t kTimeOut = 0x01;
constexpr std::uint8_t kAcknowledge = 0x40;
constexpr std::uint8_t kSelected = 0x10;

// How long the BIOS offers one byte to a busy printer before it gives up.
constexpr auto kBusyTimeout = std::chrono::seconds(20);

// Busy but selected and without a fault: the byte was not taken yet.
bool Busy(std::uint8_t status) { return (status & ~kAcknowledge) == kSelected; }

void BusCycles(Machine& m, int accesses) {
  for (int i = 0; i < accesses; ++i) m.bus_cycle();
}

std::uint8_t Print(Machine& m, PrinterPort& printer, std::uint8_t byte) {
  BusCycles(m, kPrintAccesses);
  std::uint8_t status = printer.print(m.now(), byte);
  if (!Busy(status)) return status;
  const auto give_up = std::chrono::steady_clock::now() + kBusyTimeout;
  while (Busy(status)) {
    if (std::chrono::steady_clock::now() >= give_up) return status | kTimeOut;
    m.wait_for_device();
    status = printer.print(m.now(), byte);
  }
  return status;
}

}  // namespace

std::uint16_t BiosPrinter(std::uint8_t service, std::uint16_t printer_number, std::uint8_t byte) {
  Machine& m = Machine::current();
  m.sync();
  PrinterPort* printer = printer_number == 0 ? m.printer() : nullptr;
  if (service == kBiosPrintByte) {
    m.trace().event("lpt", byte);
    return printer != nullptr ? Print(m, *printer, byte) : 0;
  }
  if (printer == nullptr) return 0;
  if (service == kBiosPrinterInitialise) {
    BusCycles(m, kInitialiseAccesses);
    return printer->initialise(m.now());
  }
  if (service == kBiosPrinterStatus) {
    BusCycles(m, kStatusAccesses);
    return printer->status(m.now());
  }
  return 0;
}

}  // namespace pc
