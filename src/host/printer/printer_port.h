#pragma once
// The printer plugged into LPT1, made from the LPT1 setting.

#include <memory>

#include "host/settings.h"
#include "host/write_failures.h"
#include "pc/host_interfaces.h"

namespace host {

// Null when nothing is plugged in, or when a PDF cannot be written where the
// setting says. Output files report their failed writes to failures.
std::unique_ptr<pc::PrinterPort> OpenPrinter(const PrinterSetting& setting,
                                             const peripherals::VirtualPrinterOptions& options,
                                             WriteFailures& failures);

}  // namespace host
