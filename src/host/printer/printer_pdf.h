#pragma once
// The virtual 9-pin printer on LPT1 whose paper is a PDF file.

#include <filesystem>
#include <memory>

#include "host/write_failures.h"
#include "pc/host_interfaces.h"
#include "peripherals/printer/virtual_printer_options.h"

namespace host {

// Every print job of the run adds its sheets to the file at path. A job ends
// when a form feed is followed by two seconds without a byte, and when the
// run ends; the whole document is then written anew beside the file and
// renamed over it, so the file is always a complete PDF. Always ready. A
// document that cannot be written is reported to failures once, its sheets
// kept and written at the next job end.
// Opening removes the temporaries beside path that runs killed meanwhile
// left. Null when path names a directory or lies in one that cannot be
// written.
std::unique_ptr<pc::PrinterPort> OpenPdfPrinter(const std::filesystem::path& path,
                                                const peripherals::VirtualPrinterOptions& options,
                                                WriteFailures& failures);

}  // namespace host
