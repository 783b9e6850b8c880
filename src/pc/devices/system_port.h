#pragma once
// Port 0x61, system control port B: bit 0 gates PIT channel 2, bit 1 enables
// the speaker output.

#include <cstdint>
#include <functional>

#include "pc/clock.h"
#include "pc/port_bus.h"

namespace pc {

class SystemPort {
 public:
  using Listener = std::function<void(Cycles, std::uint8_t value)>;

  SystemPort(Clock& clock, PortBus& bus) : clock_(clock) {
    bus.attach(
        0x61, [this] { return value_; },
        [this](std::uint8_t v) {
          value_ = v;
          if (listener_) listener_(clock_.event_time(), v);
        });
  }
  std::uint8_t value() const { return value_; }
  bool speaker_on() const { return (value_ & 0x03) == 0x03; }
  void set_listener(Listener listener) { listener_ = std::move(listener); }

 private:
  Clock& clock_;
  std::uint8_t value_ = 0x30;  // refresh and channel 2 out bits as a BIOS leaves them
  Listener listener_;
};

}  // namespace pc
