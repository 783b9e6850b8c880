#pragma once
// Sheets of the virtual dot-matrix printer laid out as the pages of a PDF
// document, each at the paper's size, every dot a round pin mark centred
// where its pin struck.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "peripherals/printer/escp_interpreter.h"

namespace peripherals {

// About 0.3 mm, the wire of a 9-pin head.
inline constexpr std::int32_t kPinMarkDiameterUnits = 51;

// Receives the document's bytes in order; false when they could not be kept.
using PdfBytesWriter = std::function<bool(const unsigned char* data, std::size_t size)>;

// False, with the reason in error, when there are no sheets, cairo fails or
// write refuses bytes.
bool RenderSheetsPdf(const std::vector<const Sheet*>& sheets, const PdfBytesWriter& write,
                     std::string& error);

}  // namespace peripherals
