#pragma once
// The virtual 9-pin printer on LPT1 whose sheets go to a CUPS queue as PDF.

#include <memory>
#include <string>

#include "host/write_failures.h"
#include "pc/host_interfaces.h"
#include "peripherals/printer/virtual_printer_options.h"

namespace host {

// queue empty: the default destination. Never null: a queue that does not
// exist or refuses jobs answers "not ready", with one warning on stderr.
// Each print job becomes one CUPS job; a job ends when a form feed is
// followed by two seconds without a byte, and when the run ends. A job the
// scheduler does not take is reported to failures and kept: it goes first
// at the next job end.
std::unique_ptr<pc::PrinterPort> OpenCupsPrinter(const std::string& queue,
                                                 const peripherals::VirtualPrinterOptions& options,
                                                 WriteFailures& failures);

}  // namespace host
