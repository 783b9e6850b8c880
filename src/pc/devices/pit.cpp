/*
 * Bytes written to the ports are assembled into a count per channel; a finished count goes to
 * count_loaded(), which sets up channel 0's timing or tells the channel 2 listener. Channel 0 does
 * not tick: its rising edges are computed from the last edge, the count in effect and any pending
 * count. A caller reads next_irq0() and then calls advance_irq0() to step past that edge.
 */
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
  edge0_ = clock_.now();
}

Cycles Pit::next_irq0() const {
  // A count of 5 with 8 pending at the half gives an edge 3 + 4 = 7 cycles after the last.
  if (pending0_ && pending0_at_half_) return edge0_ + high_half(count0_) + low_half(*pending0_);
  return edge0_ + count0_;
}

void Pit::advance_irq0() {
  // The edge has to be computed first, since it depends on both the old count and the pending one.
  edge0_ = next_irq0();
  if (pending0_) count0_ = *pending0_;
  pending0_.reset();
  pending0_at_half_ = false;
}

void Pit::write_control(std::uint8_t value) {
  const int channel = value >> 6;
  if (channel == 3) return;  // read-back command: nothing to latch here
  Channel& c = channels_[channel];
  const auto access = static_cast<Access>((value >> 4) & 3);
  if (access == Access::kLatch) return;
  c.access = access;
  c.mode = (value >> 1) & 7;
  // Drops a low byte still waiting for its high byte, so a new pair starts with the low one.
  c.high_next = false;
  if (channel == 0) restart0_ = true;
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

void Pit::channel0_loaded(Cycles t) {
  const std::uint32_t count = channel0_period();
  if (restart0_) {
    restart0_ = false;
    edge0_ = t;
    count0_ = count;
    pending0_.reset();
    pending0_at_half_ = false;
    return;
  }
  // A count loaded at the end of a high half that has passed by now began a
  // low half there: seen from here, a cycle of that count whose high half
  // ended then.
  if (pending0_ && pending0_at_half_ && t >= edge0_ + high_half(count0_)) {
    // With the edge at 100, count 10 and 6 pending, the high half ended at 105, so the edge
    // becomes 102 and the next one stays at 108.
    edge0_ = edge0_ + high_half(count0_) - high_half(*pending0_);
    count0_ = *pending0_;
    pending0_.reset();
    pending0_at_half_ = false;
  }
  pending0_ = count;
  pending0_at_half_ = channels_[0].mode % 4 == 3 && t < edge0_ + high_half(count0_);
}

void Pit::count_loaded(int channel) {
  if (channel == 0) channel0_loaded(clock_.event_time());
  if (channel == 2 && on_channel2_) on_channel2_(clock_.event_time(), channel2_divisor());
}

}  // namespace pc
