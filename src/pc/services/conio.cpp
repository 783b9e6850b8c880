/*
 * Splits 16-bit BIOS keys into the one or two codes that console reads return, keeping an extended
 * key's scan code in console_pending_scan between the reads.
 */
#include "pc/services/conio.h"

#include <optional>

#include "pc/machine.h"
#include "pc/services/bios.h"

namespace pc {

int ConsoleKeyWaiting() {
  if (Machine::current().keyboard().console_pending_scan) {
    Machine::current().sync();
    return 1;
  }
  return BiosKeyWaiting() ? 1 : 0;
}

int ConsoleReadKey() {
  auto& pending = Machine::current().keyboard().console_pending_scan;
  if (pending) {
    Machine::current().sync();
    const int scan = *pending;
    pending.reset();
    return scan;
  }
  const std::uint16_t key = BiosReadKey();
  const int code = key & 0xFF;
  // Key 0x4800 returns 0 now and 0x48 from the next call, before any newer key.
  if (code == 0 || code == 0xE0) {
    Machine::current().keyboard().console_pending_scan = key >> 8;
    return 0;
  }
  return code;
}

}  // namespace pc
