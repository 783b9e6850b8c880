#include "pc/teletype.h"

namespace pc {

// Placeholder until the ROM font lands: keeps the cursor moving.
void Teletype::write(VgaSurface& surface, std::string_view text, std::uint8_t colour) {
  for (const char c : text) put_char(surface, static_cast<unsigned char>(c), colour);
}

void Teletype::put_char(VgaSurface& surface, unsigned char c, std::uint8_t) {
  if (c == '\n') {
    column_ = 0;
    line_feed(surface);
  } else if (c == '\r') {
    column_ = 0;
  } else if (++column_ >= kTeletypeColumns) {
    column_ = 0;
    line_feed(surface);
  }
}

void Teletype::line_feed(VgaSurface&) {
  if (row_ < kTeletypeRows - 1) ++row_;
}

}  // namespace pc
