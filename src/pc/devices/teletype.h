#pragma once
// The BIOS teletype: characters written at the text cursor in 8 x 16 cells,
// over whatever the screen shows, as standard output appears in any mode.

#include <cstdint>
#include <string_view>

#include "pc/devices/vga_surface.h"

namespace pc {

inline constexpr int kTeletypeCellWidth = 8;
inline constexpr int kTeletypeCellHeight = 16;
inline constexpr int kTeletypeColumns = kScreenWidth / kTeletypeCellWidth;  // 80
inline constexpr int kTeletypeRows = kScreenHeight / kTeletypeCellHeight;   // 30

class Teletype {
 public:
  // A mode was set: cursor home.
  void reset() {
    row_ = 0;
    column_ = 0;
  }
  // Handles line feed, carriage return, backspace and bell; wraps at the
  // right edge and scrolls the screen up at the bottom.
  void write(VgaSurface& surface, std::string_view text, std::uint8_t colour);
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void put_char(VgaSurface& surface, unsigned char c, std::uint8_t colour);
  void line_feed(VgaSurface& surface);

  int row_ = 0;
  int column_ = 0;
};

}  // namespace pc
