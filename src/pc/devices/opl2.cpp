/*
 * Models the chip's registers and two timers without any periodic work. A timer stores only when
 * it started, and its overflows are worked out from the clock when the status is read or a timer
 * register is written. Data writes go to the latched address, then to the trace and the sink,
 * stamped with the event time.
 */
#include "pc/devices/opl2.h"

namespace pc {
namespace {

constexpr std::uint8_t kIdleStatus = 0x06;
constexpr std::uint8_t kTimer1Preset = 0x02;
constexpr std::uint8_t kTimer2Preset = 0x03;
constexpr std::uint8_t kTimerControl = 0x04;

}  // namespace

// The bus handlers capture this, so the object must stay at its address for as long as the bus can
// call them.
Opl2::Opl2(const Clock& clock, PortBus& bus, Trace& trace, SoundEventSink* sink)
    : clock_(clock), trace_(trace), sink_(sink) {
  timer1_.ticks_per_second = 12500;  // 80 us
  timer2_.ticks_per_second = 3125;   // 320 us
  bus.attach(
      kAddressPort, [this] { return status(); }, [this](std::uint8_t v) { address_ = v; });
  // The data port reads back nothing on an OPL2.
  bus.attach(kDataPort, nullptr, [this](std::uint8_t v) { write_data(v); });
}

std::uint8_t Opl2::status() {
  settle_timers();
  std::uint8_t s = kIdleStatus;
  if (timer1_.expired) s |= 0x40;
  if (timer2_.expired) s |= 0x20;
  if (timer1_.expired || timer2_.expired) s |= 0x80;
  return s;
}

void Opl2::write_data(std::uint8_t value) {
  const Cycles t = clock_.event_time();
  trace_.event("fm", address_, value);
  if (address_ == kTimerControl) {
    write_timer_control(value);
  } else {
    // Overflows are counted with the preset now in the register, so those already due must be
    // flagged before it changes.
    if (address_ == kTimer1Preset || address_ == kTimer2Preset) settle_timers();
    registers_[address_] = value;
  }
  if (sink_ != nullptr) sink_->opl_write(t, address_, value);
}

void Opl2::write_timer_control(std::uint8_t value) {
  // Settling first judges past overflows by the old mask, and marks them as seen so that a reset
  // flag does not come back for the same overflow.
  settle_timers();
  if ((value & 0x80) != 0) {
    // The reset bit clears both flags and leaves everything else alone.
    timer1_.expired = false;
    timer2_.expired = false;
    return;
  }
  registers_[kTimerControl] = value;
  const Cycles now = clock_.event_time();
  const auto apply = [now](Timer& timer, bool masked, bool start) {
    timer.masked = masked;
    // Setting the start bit of a running timer does not restart its count; it has to be stopped
    // first.
    if (start && !timer.running) {
      timer.started = now;
      timer.seen_overflows = 0;
    }
    timer.running = start;
  };
  apply(timer1_, (value & 0x40) != 0, (value & 0x01) != 0);
  apply(timer2_, (value & 0x20) != 0, (value & 0x02) != 0);
}

// Whole overflows since the start: with preset 156 timer 1 needs 100 steps, so one second of 12500
// ticks gives 125. Preset 255 overflows on each step, and steps is never 0.
std::uint64_t Opl2::overflows(const Timer& timer, std::uint8_t preset) const {
  // The counter runs from the preset up to 255 and overflows, then reloads.
  const std::uint64_t steps = 256u - preset;
  const Cycles elapsed = clock_.event_time() - timer.started;
  const std::uint64_t whole_seconds = elapsed / kPitInputHz;
  const std::uint64_t ticks = whole_seconds * timer.ticks_per_second +
                              (elapsed % kPitInputHz) * timer.ticks_per_second / kPitInputHz;
  return ticks / steps;
}

void Opl2::settle(Timer& timer, std::uint8_t preset) {
  if (!timer.running) return;
  const std::uint64_t n = overflows(timer, preset);
  if (n > timer.seen_overflows && !timer.masked) timer.expired = true;
  // Moves on even while masked, so an overflow that passed under the mask raises no flag once the
  // mask is lifted.
  timer.seen_overflows = n;
}

void Opl2::settle_timers() {
  settle(timer1_, registers_[kTimer1Preset]);
  settle(timer2_, registers_[kTimer2Preset]);
}

}  // namespace pc
