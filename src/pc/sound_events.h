#pragma once
// What the sound devices tell the host: timestamped changes it renders from.

#include <cstdint>

#include "pc/clock.h"

namespace pc {

// The speaker as PIT channel 2 and port 0x61 drive it, from a given time on.
struct SpeakerState {
  std::uint32_t divisor = 65536;  // channel 2 period in PIT cycles (mode 3)
  // The square wave runs; when it does not, channel 2's output is held high.
  bool counting = false;
  // The wave begins afresh at this time, output high.
  bool restart = false;
  // Port 0x61 bit 1: the output reaches the speaker.
  bool enabled = false;
};

class SoundEventSink {
 public:
  virtual ~SoundEventSink() = default;
  virtual void speaker_changed(Cycles t, const SpeakerState& state) = 0;
  virtual void opl_write(Cycles t, std::uint8_t reg, std::uint8_t value) = 0;
};

}  // namespace pc
