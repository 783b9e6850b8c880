/*
 * Answers BIOS calls from the current machine's state once time has been brought up to date. The
 * keyboard and tick calls use idle_point(), so a polling loop sees time pass and inputs arrive;
 * the others only sync().
 */
#include "pc/services/bios.h"

#include "pc/machine.h"

namespace pc {

bool BiosKeyWaiting() {
  Machine& m = Machine::current();
  m.idle_point();
  if (m.keyboard().empty()) ++m.keyboard().empty_seen;
  return !m.keyboard().empty();
}

std::uint16_t BiosReadKey() {
  Machine& m = Machine::current();
  for (;;) {
    m.idle_point();
    if (!m.keyboard().empty()) {
      const KeyStroke key = m.keyboard().pop();
      // Scan 0x1E with code 0x61 gives 0x1E61.
      return static_cast<std::uint16_t>(key.scan << 8 | key.code);
    }
    ++m.keyboard().empty_seen;
    m.wait_for_key();
  }
}

std::uint8_t BiosGetVideoMode() {
  Machine& m = Machine::current();
  m.sync();
  return m.video_bios().mode();
}

void BiosSetVideoMode(std::uint8_t mode) {
  Machine& m = Machine::current();
  m.sync();
  // Bit 7 is masked for the check only: 0x83 is looked up as 0x03 but passed on whole. A mode not
  // offered changes nothing.
  if (m.video_bios().offers(mode & 0x7F)) m.set_video_mode(mode);
}

std::uint16_t BiosEquipmentWord() {
  Machine& m = Machine::current();
  m.sync();
  // Bits 14-15: the number of printer ports.
  const std::uint16_t printers = m.printer() != nullptr ? 1 : 0;
  return static_cast<std::uint16_t>(m.video_bios().equipment_word() | printers << 14);
}

std::uint32_t BiosTickCount() {
  Machine& m = Machine::current();
  m.idle_point();
  return m.bios_tick_count();
}

}  // namespace pc
