#pragma once
// A simulated MIDIATOR on a COM port. While the port holds its modem-control
// lines in the probing state (DTR set, RTS clear) it makes line events, a
// given number in every 18 BIOS ticks, spread evenly from the moment the lines
// entered that state: event k at (2k - 1) / 2 of its share of the period, so
// that a count over whole BIOS ticks from there sees exactly that number. The
// MIDI bytes it receives go to the MIDI sink.

#include <cstdint>
#include <optional>

#include "pc/host_interfaces.h"

namespace peripherals {

class MidiatorSim final : public pc::SerialLink {
 public:
  // 18 BIOS ticks of 65,536 PIT cycles.
  static constexpr pc::Cycles kProbeCycles = 18 * 65536;

  MidiatorSim(std::uint32_t events_per_probe, pc::MidiSink* midi)
      : events_per_probe_(events_per_probe), midi_(midi) {}

  void transmit(pc::Cycles t, std::uint8_t byte) override;
  void set_modem_control(pc::Cycles t, bool dtr, bool rts) override;
  std::uint32_t line_events(pc::Cycles since, pc::Cycles until) override;
  std::optional<pc::Cycles> next_line_event(pc::Cycles after) const override;

 private:
  // Events of the present probing state at or before t.
  std::uint64_t events_until(pc::Cycles t) const;

  std::uint32_t events_per_probe_;
  pc::MidiSink* midi_;
  bool probing_ = false;
  bool playing_ = false;
  pc::Cycles probing_since_ = 0;
};

}  // namespace peripherals
