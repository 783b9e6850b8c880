/*
 * Chooses the printer implementation for the LPT1 setting and hands its ownership to the caller.
 * The ESC/P printer gets no virtual printer options because it passes the bytes on as they come,
 * while the other two interpret them into sheets.
 */
#include "host/printer/printer_port.h"

#include "host/printer/printer_cups.h"
#include "host/printer/printer_escp.h"
#include "host/printer/printer_pdf.h"

namespace host {

std::unique_ptr<pc::PrinterPort> OpenPrinter(const PrinterSetting& setting,
                                             const peripherals::VirtualPrinterOptions& options,
                                             WriteFailures& failures) {
  switch (setting.kind) {
    case PrinterKind::kEscp:
      return std::make_unique<EscpPrinter>(setting.path, failures);
    case PrinterKind::kPdf:
      return OpenPdfPrinter(setting.path, options, failures);
    case PrinterKind::kCups:
      return OpenCupsPrinter(setting.queue, options, failures);
    case PrinterKind::kNone:
      break;
  }
  return nullptr;
}

}  // namespace host
