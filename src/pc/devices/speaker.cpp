#include "pc/devices/speaker.h"

namespace pc {

Speaker::Speaker(Pit& pit, SystemPort& system_port, SoundEventSink* sink) : sink_(sink) {
  state_.divisor = pit.channel2_divisor();
  gate_ = (system_port.value() & 0x01) != 0;
  state_.enabled = (system_port.value() & 0x02) != 0;
  state_.counting = gate_;
  pit.set_channel2_control_listener([this](Cycles t, std::uint8_t) { control_written(t); });
  pit.set_channel2_listener([this](Cycles t, std::uint32_t d) { count_loaded(t, d); });
  system_port.set_listener([this](Cycles t, std::uint8_t v) { port_written(t, v); });
}

// In mode 3 a control word sets the output high and stops the counter until
// a count arrives.
void Speaker::control_written(Cycles t) {
  awaiting_count_ = true;
  const bool was_counting = state_.counting;
  state_.counting = false;
  state_.restart = false;
  if (was_counting) report(t);
}

void Speaker::count_loaded(Cycles t, std::uint32_t divisor) {
  state_.divisor = divisor;
  if (awaiting_count_) {
    // The first count after a control word starts the wave if the gate is open.
    awaiting_count_ = false;
    state_.counting = gate_;
    state_.restart = gate_;
    if (gate_) report(t);
  } else if (state_.counting) {
    // A new count while running takes over at the end of the half-cycle.
    state_.restart = false;
    report(t);
  }
}

void Speaker::port_written(Cycles t, std::uint8_t value) {
  const bool gate = (value & 0x01) != 0;
  const bool enabled = (value & 0x02) != 0;
  if (gate == gate_ && enabled == state_.enabled) return;
  state_.restart = false;
  if (gate != gate_) {
    gate_ = gate;
    // A rising gate reloads the count and starts a fresh cycle; a low gate
    // holds the output high.
    state_.counting = gate && !awaiting_count_;
    state_.restart = state_.counting;
  }
  state_.enabled = enabled;
  report(t);
}

void Speaker::report(Cycles t) {
  if (sink_ != nullptr) sink_->speaker_changed(t, state_);
}

}  // namespace pc
