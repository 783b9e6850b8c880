#pragma once
// What the MIDIATOR driver kit keeps while the machine runs, as a resident
// driver keeps its data: the selected port, open or closed, the line mode
// it will set, and the count of line events its interrupt handler makes.

#include <cstdint>

namespace pc {

struct MidiatorKitState {
  std::uint8_t variant = 0;  // the load-time variant
  std::uint8_t port = 1;     // 1 COM1, 2 COM2
  bool open = false;
  // Bus delays between dropping the modem-control lines and setting them.
  std::uint16_t line_delay = 0;
  bool probe_lines = false;
  std::uint8_t count = 0;
  // Line events per step of the count, and those seen toward the next step.
  std::uint16_t events_per_count = 1;
  std::uint16_t events_toward_count = 0;
};

}  // namespace pc
