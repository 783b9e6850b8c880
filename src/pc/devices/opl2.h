#pragma once
// The YM3812 (OPL2) of a Sound Blaster at ports 0x388/0x389: the address
// latch, the data port and the status register with its two timers. Every
// data write goes to the trace ("fm REG VALUE") and to the sound sink.
//
// Status (read 0x388):
//   bit 7 IRQ (timer 1 or 2 flag set), bit 6 timer 1 expired,
//   bit 5 timer 2 expired, bits 4-0 read 00110 on an OPL2.
// Timer registers:
//   0x02 timer 1 preset (80 us steps), 0x03 timer 2 preset (320 us steps),
//   0x04 bit 7 reset flags, bit 6 mask timer 1, bit 5 mask timer 2,
//        bit 1 start timer 2, bit 0 start timer 1.

#include <array>
#include <cstdint>

#include "pc/clock.h"
#include "pc/port_bus.h"
#include "pc/sound_events.h"
#include "pc/trace.h"

namespace pc {

class Opl2 {
 public:
  static constexpr std::uint16_t kAddressPort = 0x388;
  static constexpr std::uint16_t kDataPort = 0x389;

  Opl2(const Clock& clock, PortBus& bus, Trace& trace, SoundEventSink* sink);

  std::uint8_t reg(std::uint8_t index) const { return registers_[index]; }
  std::uint8_t status();

 private:
  struct Timer {
    Cycles started = 0;
    std::uint64_t ticks_per_second = 0;  // rate of its counting steps
    std::uint64_t seen_overflows = 0;
    bool running = false;
    bool masked = false;
    bool expired = false;
  };

  void write_data(std::uint8_t value);
  void write_timer_control(std::uint8_t value);
  void settle_timers();
  void settle(Timer& timer, std::uint8_t preset);
  std::uint64_t overflows(const Timer& timer, std::uint8_t preset) const;

  const Clock& clock_;
  Trace& trace_;
  SoundEventSink* sink_;
  std::array<std::uint8_t, 256> registers_{};
  std::uint8_t address_ = 0;
  Timer timer1_;
  Timer timer2_;
};

}  // namespace pc
