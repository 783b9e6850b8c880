/*
 * Moves an XOR-drawn pointer through a menu's lines and runs the menu's choice on Enter. The
 * position is global state shared between menus, so a menu saves it, sets its own, shows the
 * pointer and then calls ReadMenuKeys.
 */
#include "shell/menu_keys.h"

#include "display/glyph_cache.h"
#include "display/menu_pointer.h"
#include "display/screen_image.h"
#include "pc/services/conio.h"
#include "pc/services/key_codes.h"

namespace {

// The pointer image's top-left stands this far left of the pointer x.
constexpr std::int16_t kPointerOffsetX = -10;

}  // namespace

void ToggleMenuPointer() {
  PutImageXor(GlyphCache[kGlyphPointer], MenuPointerX + kPointerOffsetX, MenuPointerY);
}

void MoveMenuPointer(float dy) {
  // Erase, move, draw: the XOR must be repeated at the old position to remove the image.
  ToggleMenuPointer();
  MenuPointerY += dy;
  ToggleMenuPointer();
}

std::int16_t ReadMenuKeys(const MenuKeys& menu) {
  int second = 0;
  while (second != pc::kKeyEscape) {
    const int first = pc::ConsoleReadKey();
    if (first == pc::kKeyEscape) break;
    // Without this an ordinary key would repeat the last arrow's move.
    second = 0;
    if (first == 0) second = pc::ConsoleReadKey();
    if (second == pc::kScanUp) {
      if (MenuPointerY >= menu.lowest_up_y) MoveMenuPointer(-menu.pitch);
    } else if (second == pc::kScanDown) {
      if (MenuPointerY < menu.down_below_y) MoveMenuPointer(menu.pitch);
    } else if (first == pc::kKeyEnter) {
      return menu.choose();
    }
  }
  return kMenuLeft;
}
