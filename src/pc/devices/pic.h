#pragma once
// The 8259 interrupt controller, as far as IRQ 0 needs it: an interrupt in
// service blocks the next until the end-of-interrupt command 0x20 at port 0x20.

#include <cstdint>

#include "pc/port_bus.h"

namespace pc {

class Pic {
 public:
  explicit Pic(PortBus& bus) {
    bus.attach(
        0x20, [this] { return in_service_ ? std::uint8_t{1} : std::uint8_t{0}; },
        [this](std::uint8_t v) {
          if (v == 0x20) end_of_interrupt();
        });
    bus.attach(
        0x21, [] { return std::uint8_t{0}; }, nullptr);
  }
  bool irq0_in_service() const { return in_service_; }
  void begin_irq0() { in_service_ = true; }
  void end_of_interrupt() { in_service_ = false; }

 private:
  bool in_service_ = false;
};

}  // namespace pc
