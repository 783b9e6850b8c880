#pragma once
// FLAGS behaviour by processor: on an 8086 or 8088 bits 12 to 15 always read
// as ones; on later processors in real mode they read as written.

#include <cstdint>

#include "pc/machine_config.h"

namespace pc {

class CpuFlags {
 public:
  explicit CpuFlags(CpuKind kind) : kind_(kind) {}
  std::uint16_t read() const {
    return kind_ == CpuKind::k8086 ? static_cast<std::uint16_t>(flags_ | 0xF000) : flags_;
  }
  void write(std::uint16_t value) {
    // Bit 1 is always set; real mode keeps IOPL and NT clear on the 286.
    flags_ =
        static_cast<std::uint16_t>((value | 0x0002) & (kind_ == CpuKind::k286 ? 0x0FFF : 0xFFFF));
  }
  bool interrupts_enabled() const { return (flags_ & 0x0200) != 0; }
  void set_interrupts_enabled(bool on) {
    flags_ = static_cast<std::uint16_t>(on ? (flags_ | 0x0200) : (flags_ & ~0x0200));
  }

 private:
  CpuKind kind_;
  std::uint16_t flags_ = 0x0202;
};

}  // namespace pc
