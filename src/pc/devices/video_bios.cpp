/*
 * Derives what the emulated video adapter reports from the machine kind alone; the current mode
 * plays no part in these answers. The mode limit feeds offers, and the start mode feeds the
 * equipment word, so a change to either shows up in both places.
 */
#include "pc/devices/video_bios.h"

namespace pc {

std::int16_t VideoBios::adapter_code() const {
  switch (kind_) {
    case MachineKind::kVga:
    case MachineKind::kVgaMono:
      return 0x08;
    case MachineKind::kMcga:
      return 0x10;
    case MachineKind::kEga:
      return 0x04;
    case MachineKind::kCga:
      return 0x02;
    case MachineKind::kHercules:
      return 0x20;
    case MachineKind::kMda:
      return 0x01;
  }
  // Only a kind outside the enumerators gets here.
  return 0;
}

std::uint8_t VideoBios::highest_graphics_mode() const {
  switch (kind_) {
    case MachineKind::kVga:
      return 18;
    case MachineKind::kVgaMono:
    case MachineKind::kMcga:
      return 17;
    case MachineKind::kEga:
      return 16;
    case MachineKind::kCga:
      return 6;
    case MachineKind::kHercules:
      return 8;
    case MachineKind::kMda:
      return 7;
  }
  return 3;
}

bool VideoBios::offers(std::uint8_t mode) const {
  if (mode <= 3 || mode == 7) return true;
  // Other modes are judged by one upper limit: for kCga, 6 passes and 13 does not.
  return mode <= highest_graphics_mode();
}

std::uint8_t VideoBios::start_mode() const {
  return kind_ == MachineKind::kMda || kind_ == MachineKind::kHercules ? 7 : 3;
}

std::uint16_t VideoBios::equipment_word() const {
  // Bits 4-5: initial video mode, 3 = 80 x 25 monochrome, 2 = 80 x 25 colour.
  // Bit 0: diskette drives present; bits 6-7: one drive.
  const std::uint16_t video = start_mode() == 7 ? 0x30 : 0x20;
  // Gives 0x31 when the start mode is 7 and 0x21 otherwise.
  return static_cast<std::uint16_t>(0x0001 | video);
}

}  // namespace pc
