#pragma once
// An MPU-401 compatible MIDI interface at 0x330 (data) and 0x331 (command
// when written, status when read).
//
// Status (read 0x331):
//   bit 7 clear: a byte waits at the data port; bit 6 set: it cannot take a
//   byte yet (this one always can).
// Commands (write 0x331):
//   in intelligent mode (the state at power-on) every command is answered
//   with 0xFE at the data port; 0x3F enters UART mode. In UART mode only
//   reset 0xFF is answered, and it goes back to intelligent mode.
// In UART mode every byte written to the data port goes out on the MIDI
// cable: the trace line "midi 0xNN", then the MIDI sink.

#include <cstdint>
#include <deque>

#include "pc/clock.h"
#include "pc/host_interfaces.h"
#include "pc/port_bus.h"
#include "pc/trace.h"

namespace pc {

class Mpu401 {
 public:
  static constexpr std::uint16_t kDataPort = 0x330;
  static constexpr std::uint16_t kStatusPort = 0x331;

  Mpu401(const Clock& clock, PortBus& bus, Trace& trace, MidiSink* sink);

 private:
  std::uint8_t status() const;
  std::uint8_t read_data();
  void write_command(std::uint8_t command);
  void write_data(std::uint8_t value);

  const Clock& clock_;
  Trace& trace_;
  MidiSink* sink_;
  bool uart_mode_ = false;
  std::deque<std::uint8_t> answers_;
};

}  // namespace pc
