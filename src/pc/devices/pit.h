#pragma once
// 8254 programmable interval timer at ports 0x40-0x43.
//
// Control word (port 0x43):
//   bits 7-6 channel, bits 5-4 access (1 low, 2 high, 3 low then high),
//   bits 3-1 mode, bit 0 BCD.
// Channel 0 drives IRQ 0; channel 2 drives the speaker through port 0x61.
//
// Channel 0 in mode 3 (the BIOS's square wave): the output is high for the
// first half of the count and low for the second; IRQ 0 comes on each rising
// edge. A count written without a control word loads at the end of the
// current half-cycle in mode 3 and at the end of the period in mode 2.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "pc/clock.h"
#include "pc/port_bus.h"

namespace pc {

class Pit {
 public:
  // Called with the event time whenever channel 2's divisor is reloaded.
  using Channel2Listener = std::function<void(Cycles, std::uint32_t divisor)>;
  // Called with the event time whenever a control word for channel 2 arrives.
  using Channel2ControlListener = std::function<void(Cycles, std::uint8_t mode)>;

  Pit(Clock& clock, PortBus& bus);

  // Channel 0: the time of its next rising edge, and moving past it.
  Cycles next_irq0() const;
  void advance_irq0();
  // The last count written to channel 0, in effect from the next edge.
  std::uint32_t channel0_period() const { return period_of(channels_[0].count); }

  std::uint32_t channel2_divisor() const { return period_of(channels_[2].count); }
  std::uint8_t channel2_mode() const { return channels_[2].mode; }
  void set_channel2_listener(Channel2Listener listener) { on_channel2_ = std::move(listener); }
  void set_channel2_control_listener(Channel2ControlListener listener) {
    on_channel2_control_ = std::move(listener);
  }

 private:
  enum class Access : std::uint8_t { kLatch = 0, kLow = 1, kHigh = 2, kLowHigh = 3 };
  struct Channel {
    std::uint16_t count = 0;  // 0 counts as 65536
    Access access = Access::kLowHigh;
    std::uint8_t mode = 3;
    bool high_next = false;
    std::uint8_t low_byte = 0;
  };

  static std::uint32_t period_of(std::uint16_t count) { return count == 0 ? 65536u : count; }
  void write_control(std::uint8_t value);
  void write_count(int channel, std::uint8_t value);
  void count_loaded(int channel);
  void channel0_loaded(Cycles t);
  static std::uint32_t high_half(std::uint32_t count) { return count - count / 2; }
  static std::uint32_t low_half(std::uint32_t count) { return count / 2; }

  Clock& clock_;
  std::array<Channel, 3> channels_{};
  // Channel 0: the last rising edge and the count of the cycle it began.
  Cycles edge0_ = 0;
  std::uint32_t count0_ = 65536;
  // A count written and not yet loaded; at the end of the high half or of
  // the period.
  std::optional<std::uint32_t> pending0_;
  bool pending0_at_half_ = false;
  // A control word restarts the channel with the next count.
  bool restart0_ = false;
  Channel2Listener on_channel2_;
  Channel2ControlListener on_channel2_control_;
};

}  // namespace pc
