/*
 * Drives a simulated MIDI device through its modem control lines and its transmit input, and
 * checks the line events it makes and the bytes it passes on. Events come at a set number per
 * kProbeCycles, and only while DTR is on and RTS off. Times are passed with each call, so a test
 * sets the lines first and then asks about spans after that moment.
 */
#include "peripherals/midi/midiator_sim.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using peripherals::MidiatorSim;
constexpr pc::Cycles kPeriod = MidiatorSim::kProbeCycles;
constexpr pc::Cycles kBiosTick = 65536;

TEST(MidiatorSim, MakesItsEventsEvenlyInEveryPeriodOfProbingLines) {
  for (const std::uint32_t n : {1u, 391u, 392u, 850u, 1312u, 1313u, 100000u}) {
    SCOPED_TRACE(n);
    MidiatorSim sim(n, nullptr);
    const pc::Cycles start = 777;
    EXPECT_EQ(sim.next_line_event(0), std::nullopt);  // lines not probing yet
    sim.set_modem_control(start, true, false);
    for (int period = 0; period < 5; ++period) {
      const pc::Cycles from = start + period * kPeriod;
      EXPECT_EQ(sim.line_events(from, from + kPeriod), n) << "period " << period;
    }
    // Evenly: one BIOS tick holds n / 18 of them, give or take one.
    const std::uint32_t in_tick = sim.line_events(start + 5 * kBiosTick, start + 6 * kBiosTick);
    EXPECT_LE(in_tick, n / 18 + 1);
    // The one is added on the left because n / 18 - 1 would wrap in unsigned arithmetic when n is
    // 1. For 850, n / 18 is 47, so 46 to 48 events pass.
    EXPECT_GE(in_tick + 1, n / 18);
    // The next event is where the count steps.
    pc::Cycles t = start;
    for (int i = 0; i < 3; ++i) {
      const auto next = sim.next_line_event(t);
      ASSERT_TRUE(next);
      EXPECT_GT(*next, t);
      // From the second round t is itself an event, so a count of zero here shows that a span
      // leaves out its start and includes its end. Adjoining spans thus count no event twice.
      EXPECT_EQ(sim.line_events(t, *next - 1), 0u);
      EXPECT_EQ(sim.line_events(t, *next), 1u);
      t = *next;
    }
  }
}

TEST(MidiatorSim, OnlyProbingLinesMakeEventsAndEnteringThemStartsAfresh) {
  MidiatorSim sim(900, nullptr);
  const std::pair<bool, bool> quiet[] = {{false, false}, {true, true}, {false, true}};
  for (const auto& [dtr, rts] : quiet) {
    sim.set_modem_control(100, dtr, rts);
    EXPECT_EQ(sim.line_events(100, 100 + kPeriod), 0u);
    EXPECT_EQ(sim.next_line_event(100), std::nullopt);
  }
  sim.set_modem_control(5000, true, false);
  sim.set_modem_control(9000, true, false);  // no change: the count runs on
  EXPECT_EQ(sim.line_events(5000, 5000 + kPeriod), 900u);
  // Leaving the probing state and coming back at 30000 starts a new count, so a full 900 events
  // fall in the period from there.
  sim.set_modem_control(20000, true, true);
  sim.set_modem_control(30000, true, false);
  EXPECT_EQ(sim.line_events(30000, 30000 + kPeriod), 900u);
}

TEST(MidiatorSim, SendsTheBytesItReceivesToTheMidiSink) {
  struct Recorded final : pc::MidiSink {
    void midi_byte(pc::Cycles t, std::uint8_t byte) override { bytes.emplace_back(t, byte); }
    std::vector<std::pair<pc::Cycles, std::uint8_t>> bytes;
  } midi;
  // The sink is declared before the simulator that holds its address, so it is destroyed after it.
  MidiatorSim sim(850, &midi);
  sim.transmit(10, 0x90);
  sim.transmit(321, 0x3C);
  EXPECT_EQ(midi.bytes,
            (std::vector<std::pair<pc::Cycles, std::uint8_t>>{{10, 0x90}, {321, 0x3C}}));
}

}  // namespace
