/*
 * Builds a printer for the raw ESC/P setting alone; the PDF and CUPS settings yield null, just as
 * no printer does.
 */
#include "host/printer_port.h"

#include "host/printer_escp.h"

namespace host {

std::unique_ptr<pc::PrinterPort> OpenPrinter(const PrinterSetting& setting) {
  switch (setting.kind) {
    case PrinterKind::kEscp:
      return std::make_unique<EscpPrinter>(setting.path);
    case PrinterKind::kNone:
    case PrinterKind::kPdf:
    case PrinterKind::kCups:
      break;
  }
  return nullptr;
}

}  // namespace host
