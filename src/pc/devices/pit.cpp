#include "pc/devices/pit.h"

namespace pc {

Pit::Pit(Clock& clock, PortBus& bus) : clock_(clock) {
  for (int channel = 0; channel < 3; ++channel) {
    bus.attach(
        static_cast<std::uint16_t>(0x40 + channel),
        [this, channel] { return static_cast<std::uint8_t>(channels_[channel].count); },
        [this, channel](std::uint8_t v) { write_count(channel, v); });
  }
  bus.attach(0x43, nullptr, [this](std::uint8_t v) { write_control(v); });
  next_irq0_ = clock_.now() + channel0_period();
}

void Pit::advance_irq0() { next_irq0_ += channel0_period(); }

void Pit::write_control(std::uint8_t value) {
  const int channel = value >> 6;
  if (channel == 3) return;  // read-back command: nothing to latch here
  Channel& c = channels_[channel];
  const auto access = static_cast<Access>((value >> 4) & 3);
  if (access == Access::kLatch) return;
  c.access = access;
  c.mode = (value >> 1) & 7;
  c.high_next = false;
  if (channel == 2 && on_channel2_control_) on_channel2_control_(clock_.event_time(), c.mode);
}

void Pit::write_count(int channel, std::uint8_t value) {
  Channel& c = channels_[channel];
  switch (c.access) {
    case Access::kLow:
      c.count = value;
      count_loaded(channel);
      break;
    case Access::kHigh:
      c.count = static_cast<std::uint16_t>(value << 8);
      count_loaded(channel);
      break;
    case Access::kLowHigh:
      if (!c.high_next) {
        c.low_byte = value;
        c.high_next = true;
      } else {
        c.count = static_cast<std::uint16_t>(c.low_byte | (value << 8));
        c.high_next = false;
        count_loaded(channel);
      }
      break;
    case Access::kLatch:
      break;
  }
}

void Pit::count_loaded(int channel) {
  // Channel 0 keeps the current period and reloads the new count at its
  // next terminal count, as modes 2 and 3 do.
  if (channel == 2 && on_channel2_) on_channel2_(clock_.event_time(), channel2_divisor());
}

}  // namespace pc
