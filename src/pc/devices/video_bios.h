#pragma once
// The video BIOS: the current mode, and which modes the adapter offers.

#include <cstdint>

#include "pc/machine_config.h"

namespace pc {

class VideoBios {
 public:
  explicit VideoBios(MachineKind kind) : kind_(kind) {}

  std::uint8_t mode() const { return mode_; }
  void set_mode(std::uint8_t mode) { mode_ = mode & 0x7F; }
  bool graphics() const { return mode_ >= 4 && mode_ != 7; }

  // The adapter code a graphics library reports for this machine.
  std::int16_t adapter_code() const;
  // The highest-resolution graphics mode the adapter offers.
  std::uint8_t highest_graphics_mode() const;
  // Modes the adapter can be set to.
  bool offers(std::uint8_t mode) const;
  // Monochrome adapters start in mode 7, the others in mode 3.
  std::uint8_t start_mode() const;
  std::uint16_t equipment_word() const;

 private:
  MachineKind kind_;
  std::uint8_t mode_ = 3;
};

}  // namespace pc
