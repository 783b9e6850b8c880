// The MIDIATOR driver kit on a virtual PC, with the simulated MIDIATOR on
// its serial ports.
#include "pc/services/midiator_kit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/services/cpu.h"
#include "pc/services/ports.h"
#include "peripherals/midi/midiator_sim.h"
#include "support/trace_capture.h"

namespace {

using testing_support::TraceLines;

class RecordedMidi final : public pc::MidiSink {
 public:
  void midi_byte(pc::Cycles t, std::uint8_t byte) override { bytes.emplace_back(t, byte); }
  std::vector<std::pair<pc::Cycles, std::uint8_t>> bytes;
};

class MidiatorKitTest : public ::testing::Test {
 protected:
  // A MIDIATOR making events_per_probe line events on COM1, nothing on COM2.
  void plug(std::uint32_t events_per_probe) {
    com1_ = std::make_unique<peripherals::MidiatorSim>(events_per_probe, &midi_);
    pc::MachineHost host;
    host.trace = &trace_;
    host.com = {com1_.get(), nullptr};
    machine_ = std::make_unique<pc::Machine>(pc::MachineConfig{}, host);
    pc::EnableInterrupts();
  }

  // One probe as the program makes it: the sum of 18 BIOS ticks' counts.
  static unsigned Probe() {
    pc::MidiatorOpen();
    pc::MidiatorWaitTicks(6);
    pc::MidiatorSetCountStep(0xFF);
    unsigned sum = 0;
    pc::MidiatorWaitTicks(1);
    pc::MidiatorStart();
    for (int i = 0; i < 18; ++i) {
      pc::MidiatorWaitTicks(1);
      sum += pc::MidiatorTakeCount();
    }
    pc::MidiatorPause();
    return sum;
  }

  TraceLines trace_;
  RecordedMidi midi_;
  std::unique_ptr<peripherals::MidiatorSim> com1_;
  std::unique_ptr<pc::Machine> machine_;
};

TEST_F(MidiatorKitTest, AProbeCountsEveryLineEventOfItsEighteenTicks) {
  for (const std::uint32_t n : {0u, 391u, 392u, 850u, 1312u, 1313u}) {
    SCOPED_TRACE(n);
    plug(n);
    pc::MidiatorSetVariant(0x67);
    pc::MidiatorSetLineMode(7, 1);
    const pc::Cycles before = machine_->now();
    EXPECT_EQ(Probe(), n);
    // About 25 BIOS ticks.
    const double ticks = static_cast<double>(machine_->now() - before) / 65536;
    EXPECT_GT(ticks, 24.0);
    EXPECT_LT(ticks, 26.0);
    // Paused: the port raises no more interrupts, and nothing more is counted.
    pc::MidiatorWaitTicks(2);
    EXPECT_EQ(pc::MidiatorTakeCount(), 0u);
  }
}

TEST_F(MidiatorKitTest, CountStepsBelow0xFFCountEveryFewEvents) {
  for (const auto& [step, per_count] : {std::pair{0xFEu, 2u}, std::pair{0xF6u, 10u}}) {
    SCOPED_TRACE(step);
    plug(900);
    pc::MidiatorSetLineMode(7, 1);
    pc::MidiatorOpen();
    pc::MidiatorSetCountStep(static_cast<std::uint16_t>(step));
    pc::MidiatorWaitTicks(1);
    pc::MidiatorStart();
    unsigned sum = 0;
    for (int i = 0; i < 18; ++i) {
      pc::MidiatorWaitTicks(1);
      sum += pc::MidiatorTakeCount();
    }
    EXPECT_EQ(sum, 900 / per_count);
  }
}

TEST_F(MidiatorKitTest, OpenProgramsThePortAndInstallsTheHandlerCloseDropsTheLines) {
  plug(850);
  EXPECT_EQ(pc::MidiatorSetVariant(0x67), 0u);  // the load-time variant
  pc::MidiatorSetLineMode(7, 1);
  EXPECT_EQ(pc::MidiatorOpen(), 1u);
  pc::Uart8250& com1 = machine_->com(0);
  EXPECT_EQ(com1.divisor(), 3u);  // 38,400 baud
  EXPECT_EQ(com1.line_control(), 0x03);
  EXPECT_EQ(com1.modem_control(), 0x09);  // OUT2, DTR: probing
  EXPECT_EQ(com1.interrupt_enable(), 0x00);
  EXPECT_FALSE(machine_->pic().masked(4));
  EXPECT_EQ(testing_support::TraceEvents(trace_.lines, "vector"),
            std::vector<std::string>{"vector 0x0C"});
  // Open, the variant and the port stay as they are.
  EXPECT_EQ(pc::MidiatorSetVariant(0x41), 0x67u);
  EXPECT_EQ(pc::MidiatorSelectPort(2), 1u);

  pc::MidiatorSetLineMode(7, 0);
  pc::MidiatorStart();
  EXPECT_EQ(com1.modem_control(), 0x0B);  // OUT2, DTR, RTS: normal use
  EXPECT_EQ(com1.interrupt_enable(), 0x08);
  pc::MidiatorPause();
  EXPECT_EQ(com1.interrupt_enable(), 0x00);
  EXPECT_EQ(com1.modem_control(), 0x0B);
  pc::MidiatorClose();
  EXPECT_EQ(com1.modem_control(), 0x00);
  EXPECT_EQ(pc::MidiatorSendByte(0, 0x90), 0xFFFFu);  // closed

  // Closed: 2 and then 3 switch to COM2 and back; the same port stays.
  EXPECT_EQ(pc::MidiatorSelectPort(1), 1u);
  EXPECT_EQ(pc::MidiatorSelectPort(2), 2u);
  EXPECT_EQ(pc::MidiatorSelectPort(2), 2u);
  EXPECT_EQ(pc::MidiatorSelectPort(3), 1u);
  EXPECT_EQ(pc::MidiatorSelectPort(2), 2u);
  EXPECT_EQ(pc::MidiatorSetVariant(0x41), 0x67u);  // taken while closed
  EXPECT_EQ(pc::MidiatorSetVariant(0x67), 0x41u);
  EXPECT_EQ(pc::MidiatorOpen(), 2u);
  EXPECT_EQ(machine_->com(1).modem_control(), 0x0B);  // the line mode set last
  EXPECT_FALSE(machine_->pic().masked(3));
  EXPECT_EQ(testing_support::TraceEvents(trace_.lines, "vector"),
            (std::vector<std::string>{"vector 0x0C", "vector 0x0B"}));
}

TEST_F(MidiatorKitTest, BytesGoOutInTurnAtTheLineSpeedOrAreLostWhenTheLineIsStuck) {
  struct Case {
    std::uint16_t variant;
    pc::Cycles frame_cycles;
  };
  for (const Case c : {Case{0x67, 311}, Case{0x00, 1243}}) {
    SCOPED_TRACE(c.variant);
    plug(850);
    pc::MidiatorSetVariant(c.variant);
    pc::MidiatorSetLineMode(7, 0);
    pc::MidiatorOpen();
    pc::MidiatorStart();
    trace_.lines.clear();
    for (const std::uint16_t byte : {0x90, 0x145, 0x40})
      EXPECT_EQ(pc::MidiatorSendByte(0, byte), 0u);
    EXPECT_EQ(pc::MidiatorSendByte(1, 0x80), 0xFFFFu);  // no output 1
    pc::MidiatorWaitTicks(1);
    ASSERT_EQ(midi_.bytes.size(), 3u);
    EXPECT_EQ(midi_.bytes[1].second, 0x45);
    EXPECT_EQ(midi_.bytes[1].first - midi_.bytes[0].first, c.frame_cycles);
    EXPECT_EQ(midi_.bytes[2].first - midi_.bytes[1].first, c.frame_cycles);
    EXPECT_EQ(testing_support::TraceEvents(trace_.lines, "midi"),
              (std::vector<std::string>{"midi 0x90", "midi 0x45", "midi 0x40"}));
    midi_.bytes.clear();
  }
  // A divisor of 0 is 65,536: a character takes longer than 65535 checks.
  pc::OutPort(0x3FB, 0x80);
  pc::OutPort(0x3F8, 0x00);
  pc::OutPort(0x3F9, 0x00);
  pc::OutPort(0x3FB, 0x03);
  EXPECT_EQ(pc::MidiatorSendByte(0, 0x01), 0u);
  EXPECT_EQ(pc::MidiatorSendByte(0, 0x02), 0u);
  const pc::Cycles before = machine_->now();
  EXPECT_EQ(pc::MidiatorSendByte(0, 0x03), 0xFFFFu);
  EXPECT_GE(machine_->now() - before, 65535u);
}

}  // namespace
