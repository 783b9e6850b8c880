#pragma once
// The PC speaker: PIT channel 2's square wave, gated by port 0x61 bit 0 and
// let through to the speaker by bit 1. It follows both devices and reports
// each change of what the speaker does to the sound sink.

#include "pc/clock.h"
#include "pc/devices/pit.h"
#include "pc/devices/system_port.h"
#include "pc/sound_events.h"

namespace pc {

class Speaker {
 public:
  Speaker(Pit& pit, SystemPort& system_port, SoundEventSink* sink);

  const SpeakerState& state() const { return state_; }

 private:
  void control_written(Cycles t);
  void count_loaded(Cycles t, std::uint32_t divisor);
  void port_written(Cycles t, std::uint8_t value);
  void report(Cycles t);

  SoundEventSink* sink_;
  SpeakerState state_;
  bool gate_ = false;
  // A control word was written and the count that follows it is awaited.
  bool awaiting_count_ = false;
};

}  // namespace pc
