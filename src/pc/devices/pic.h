#pragma once
// The 8259 interrupt controller of the PC (IRQ 0 to 7), fully nested: IRQ 0
// has the highest priority, and an interrupt in service blocks itself and
// every lower one until the end-of-interrupt command.
//
// Port 0x20: write 0x20 = non-specific end of interrupt (clears the highest
//            in-service bit); read = the in-service register.
// Port 0x21: the interrupt mask register, bit n set = IRQ n masked.
// Requests of the serial ports are edge-triggered: latched in the request
// register when their line rises, cleared when the CPU takes them.

#include <cstdint>

#include "pc/port_bus.h"

namespace pc {

class Pic {
 public:
  // What a PC BIOS leaves masked: IRQ 3, 4, 5 and 7.
  static constexpr std::uint8_t kBiosMask = 0xB8;

  explicit Pic(PortBus& bus) {
    bus.attach(
        0x20, [this] { return in_service_; },
        [this](std::uint8_t v) {
          if (v == 0x20) end_of_interrupt();
        });
    bus.attach(
        0x21, [this] { return mask_; }, [this](std::uint8_t v) { mask_ = v; });
  }

  bool irq0_in_service() const { return (in_service_ & 0x01) != 0; }
  void begin_irq0() { in_service_ |= 0x01; }

  bool masked(int irq) const { return (mask_ >> irq & 1) != 0; }
  std::uint8_t mask() const { return mask_; }
  // An interrupt of this or a higher priority is in service.
  bool blocked(int irq) const {
    return (in_service_ & static_cast<std::uint8_t>((2u << irq) - 1)) != 0;
  }
  void request(int irq) { requests_ |= static_cast<std::uint8_t>(1u << irq); }
  bool requested(int irq) const { return (requests_ >> irq & 1) != 0; }
  // The CPU takes the request: it moves from the request to the in-service register.
  void begin(int irq) {
    requests_ &= static_cast<std::uint8_t>(~(1u << irq));
    in_service_ |= static_cast<std::uint8_t>(1u << irq);
  }
  void end_of_interrupt() {
    in_service_ &= static_cast<std::uint8_t>(in_service_ - 1);  // lowest set bit
  }

 private:
  std::uint8_t mask_ = kBiosMask;
  std::uint8_t requests_ = 0;
  std::uint8_t in_service_ = 0;
};

}  // namespace pc
