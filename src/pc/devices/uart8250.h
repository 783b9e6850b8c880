#pragma once
// An 8250 UART (COM1 at 0x3F8, COM2 at 0x2F8) with whatever the host has
// plugged into it behind a SerialLink. It transmits; nothing is received.
//
// Registers (base +):
//   0 transmitter holding (write) / receiver buffer (read); divisor low with DLAB
//   1 interrupt enable: bit 0 received data, 1 transmitter empty,
//     2 line status, 3 modem status; divisor high with DLAB
//   2 interrupt identification (read): bit 0 clear = pending, bits 2-1 the
//     cause: 11 line status, 10 received data, 01 transmitter empty,
//     00 modem status (highest to lowest)
//   3 line control: bits 1-0 word length - 5, bit 2 two stop bits,
//     bit 3 parity, bit 7 DLAB
//   4 modem control: bit 0 DTR, 1 RTS, 2 OUT1, 3 OUT2 (lets the interrupt
//     through to the PIC on a PC), 4 loop
//   5 line status: bit 5 transmitter holding empty, bit 6 transmitter empty
//   6 modem status: bits 3-0 the changes since the last read (delta CTS,
//     delta DSR, trailing edge RI, delta DCD), bits 7-4 DCD, RI, DSR, CTS
//   7 scratch
// The baud rate is 115,200 / divisor. Each line event the link reports is a
// change of CTS; while the modem-status interrupt is enabled the events are
// taken one at a time, each after the status read that served the one before.

#include <cstdint>
#include <optional>

#include "pc/clock.h"
#include "pc/host_interfaces.h"
#include "pc/port_bus.h"

namespace pc {

class Uart8250 {
 public:
  static constexpr std::uint16_t kCom1Base = 0x3F8;
  static constexpr std::uint16_t kCom2Base = 0x2F8;

  Uart8250(const Clock& clock, PortBus& bus, std::uint16_t base, SerialLink* link);

  // Brings the transmitter and the modem-status inputs up to now.
  void settle();
  // Nothing plugged in, nothing to send and its interrupt shut off: settling
  // would change nothing.
  bool quiet() const { return link_ == nullptr && !holding_ && (mcr_ & 0x08) == 0; }
  // The interrupt output as the PIC sees it.
  bool irq_line() const;
  // When the interrupt line may next rise by itself, for the virtual clock.
  std::optional<Cycles> next_change() const;

  std::uint16_t divisor() const { return divisor_; }
  std::uint8_t line_control() const { return lcr_; }
  std::uint8_t modem_control() const { return mcr_; }
  std::uint8_t interrupt_enable() const { return ier_; }

 private:
  std::uint8_t read(int offset);
  void write(int offset, std::uint8_t value);
  void write_holding(std::uint8_t value);
  void write_modem_control(std::uint8_t value);
  std::uint8_t identification() const;
  // One character on the line (start, data, parity and stop bits).
  Cycles frame_cycles() const;
  Cycles now() const { return clock_.event_time(); }

  const Clock& clock_;
  SerialLink* link_;
  std::uint16_t divisor_ = 12;  // 9,600 baud, as the BIOS leaves it
  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0x03;
  std::uint8_t mcr_ = 0;
  std::uint8_t msr_ = 0;
  std::uint8_t scratch_ = 0;
  std::optional<std::uint8_t> holding_;  // waiting for the shift register
  Cycles holding_since_ = 0;
  Cycles shift_free_at_ = 0;  // the shift register has sent its character
  bool empty_interrupt_ = false;
  Cycles polled_until_ = 0;  // line events are counted up to here
};

}  // namespace pc
