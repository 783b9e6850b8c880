/*
 * Models the transmitter and the CTS input on demand instead of ticking: each register access
 * first calls settle(), which moves a waiting character into the shift register and takes line
 * events from the link. The interrupt line is not stored but derived from the enable, modem
 * control and pending-cause state, so it is current only after settle(). next_change() gives the
 * time at which settling may next raise it.
 */
#include "pc/devices/uart8250.h"

#include <algorithm>

namespace pc {
namespace {

constexpr std::uint8_t kDlab = 0x80;
constexpr std::uint8_t kDtr = 0x01;
constexpr std::uint8_t kRts = 0x02;
constexpr std::uint8_t kOut2 = 0x08;
constexpr std::uint8_t kEnableEmpty = 0x02;
constexpr std::uint8_t kEnableModemStatus = 0x08;
constexpr std::uint8_t kHoldingEmpty = 0x20;
constexpr std::uint8_t kTransmitterEmpty = 0x40;
constexpr std::uint8_t kDeltaCts = 0x01;
constexpr std::uint8_t kCts = 0x10;
constexpr std::uint8_t kNoInterrupt = 0x01;
constexpr std::uint8_t kEmptyInterrupt = 0x02;
constexpr std::uint8_t kModemStatusInterrupt = 0x00;
constexpr Cycles kUartClockHz = 115200;

}  // namespace

Uart8250::Uart8250(const Clock& clock, PortBus& bus, std::uint16_t base, SerialLink* link)
    : clock_(clock), link_(link) {
  for (int offset = 0; offset < 8; ++offset) {
    bus.attach(
        static_cast<std::uint16_t>(base + offset), [this, offset] { return read(offset); },
        [this, offset](std::uint8_t v) { write(offset, v); });
  }
}

Cycles Uart8250::frame_cycles() const {
  const Cycles data_bits = 5 + (lcr_ & 0x03);
  const Cycles parity_bits = (lcr_ & 0x08) != 0 ? 1 : 0;
  // Counted in half bits: five-bit words take one and a half stop bits.
  Cycles stop_half_bits = 2;
  if ((lcr_ & 0x04) != 0) stop_half_bits = data_bits == 5 ? 3 : 4;
  const Cycles half_bits = 2 * (1 + data_bits + parity_bits) + stop_half_bits;
  const Cycles divisor = divisor_ == 0 ? 65536 : divisor_;
  // Adding half the denominator rounds to the nearest cycle. Eight data bits, no parity and one
  // stop bit make 20 half bits, which at divisor 12 last 1/960 of a second.
  return (half_bits * divisor * kPitInputHz + kUartClockHz) / (2 * kUartClockHz);
}

void Uart8250::settle() {
  const Cycles t = now();
  if (holding_ && shift_free_at_ <= t) {
    // A character written at 40 while the shift register is busy until 100 starts at 100; written
    // at 250, it starts at 250. The link is given this time even when settling comes later.
    const Cycles start = std::max(shift_free_at_, holding_since_);
    if (link_ != nullptr) link_->transmit(start, *holding_);
    holding_.reset();
    shift_free_at_ = start + frame_cycles();
    empty_interrupt_ = true;
  }
  if (link_ == nullptr || t <= polled_until_) return;
  // While a driver is served the changes, each one waits until the one
  // before has been read, and they are taken one at a time at their own
  // times however late the reads come; otherwise changes between two reads
  // make one.
  const bool served = (ier_ & kEnableModemStatus) != 0 && (mcr_ & kOut2) != 0;
  // polled_until_ stays where it is, so events that come meanwhile are still there to be taken
  // after the status read.
  if (served && (msr_ & 0x0F) != 0) return;
  Cycles until = t;
  if (served) {
    const std::optional<Cycles> next = link_->next_line_event(polled_until_);
    if (next && *next < t) until = *next;
  }
  const std::uint32_t events = link_->line_events(polled_until_, until);
  polled_until_ = until;
  if (events > 0) {
    // Each event flips CTS, so two in one window leave the level as it was but still set the delta
    // bit.
    if (events % 2 == 1) msr_ ^= kCts;
    msr_ |= kDeltaCts;
  }
}

std::uint8_t Uart8250::identification() const {
  if ((ier_ & kEnableEmpty) != 0 && empty_interrupt_) return kEmptyInterrupt;
  if ((ier_ & kEnableModemStatus) != 0 && (msr_ & 0x0F) != 0) return kModemStatusInterrupt;
  return kNoInterrupt;
}

bool Uart8250::irq_line() const { return (mcr_ & kOut2) != 0 && identification() != kNoInterrupt; }

std::optional<Cycles> Uart8250::next_change() const {
  if ((mcr_ & kOut2) == 0) return std::nullopt;
  std::optional<Cycles> next;
  // The holding register empties when its character starts, not when it has been sent, so this is
  // the start time settle() will use.
  if ((ier_ & kEnableEmpty) != 0 && holding_) next = std::max(shift_free_at_, holding_since_);
  if ((ier_ & kEnableModemStatus) != 0 && link_ != nullptr) {
    if (const auto event = link_->next_line_event(polled_until_)) {
      if (!next || *event < *next) next = event;
    }
  }
  return next;
}

std::uint8_t Uart8250::read(int offset) {
  settle();
  const bool dlab = (lcr_ & kDlab) != 0;
  switch (offset) {
    case 0:
      return dlab ? static_cast<std::uint8_t>(divisor_ & 0xFF) : 0;
    case 1:
      return dlab ? static_cast<std::uint8_t>(divisor_ >> 8) : ier_;
    case 2: {
      const std::uint8_t id = identification();
      // Reading the cause clears a transmitter-empty interrupt.
      if (id == kEmptyInterrupt) empty_interrupt_ = false;
      return id;
    }
    case 3:
      return lcr_;
    case 4:
      return mcr_;
    case 5: {
      std::uint8_t status = 0;
      if (!holding_) status |= kHoldingEmpty;
      if (!holding_ && shift_free_at_ <= now()) status |= kTransmitterEmpty;
      return status;
    }
    case 6: {
      const std::uint8_t status = msr_;
      // Clears only the change bits and keeps the line levels; this also lets the next settle()
      // take a waiting event.
      msr_ &= 0xF0;
      return status;
    }
    default:
      return scratch_;
  }
}

void Uart8250::write(int offset, std::uint8_t value) {
  // A character due to start before this write must be framed with the old divisor and line
  // control.
  settle();
  const bool dlab = (lcr_ & kDlab) != 0;
  switch (offset) {
    case 0:
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
      } else {
        write_holding(value);
      }
      break;
    case 1:
      if (dlab) {
        divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | value << 8);
      } else {
        // Enabling the empty interrupt with the register empty raises it at once.
        if ((value & kEnableEmpty) != 0 && (ier_ & kEnableEmpty) == 0 && !holding_) {
          empty_interrupt_ = true;
        }
        ier_ = value & 0x0F;
      }
      break;
    case 2:
      break;  // an 8250 has no FIFO control register
    case 3:
      lcr_ = value;
      break;
    case 4:
      write_modem_control(value);
      break;
    case 7:
      scratch_ = value;
      break;
    default:
      break;  // line and modem status are read only
  }
}

void Uart8250::write_holding(std::uint8_t value) {
  empty_interrupt_ = false;
  // A full holding register is overwritten, as on the chip.
  holding_ = value;
  holding_since_ = now();
  // With the shift register idle, the character leaves at once and the empty interrupt is raised
  // again, which is why it has to be cleared before this call.
  settle();
}

void Uart8250::write_modem_control(std::uint8_t value) {
  const std::uint8_t lines = kDtr | kRts;
  // Compared before mcr_ is replaced; a write that alters only OUT2 does not reach the link.
  const bool changed = ((value ^ mcr_) & lines) != 0;
  mcr_ = value & 0x1F;
  if (changed && link_ != nullptr) {
    link_->set_modem_control(now(), (mcr_ & kDtr) != 0, (mcr_ & kRts) != 0);
  }
}

}  // namespace pc
