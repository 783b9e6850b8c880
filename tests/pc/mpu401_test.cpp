/*
 * Drives the MPU-401 through its two I/O ports and checks both what the program reads back and
 * which bytes reach the MIDI sink. A test lists its port accesses as steps, RunSteps plays them in
 * order on the current machine, and the recorded bytes and trace lines are compared afterwards.
 * The order of steps matters, since a command changes the mode in which later writes are taken.
 */
#include "pc/devices/mpu401.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/services/ports.h"
#include "support/trace_capture.h"

namespace {

using testing_support::TraceLines;

// Keeps each byte with the time it was given, in order of arrival.
class RecordedMidi final : public pc::MidiSink {
 public:
  void midi_byte(pc::Cycles t, std::uint8_t byte) override { bytes.emplace_back(t, byte); }
  std::vector<std::pair<pc::Cycles, std::uint8_t>> bytes;
};

// The host holds plain pointers to both objects, so the tests declare them before the machine to
// make them outlive it.
pc::MachineHost HostWith(TraceLines& trace, RecordedMidi& midi) {
  pc::MachineHost host;
  host.trace = &trace;
  host.midi = &midi;
  return host;
}

// One port access and what a read must give.
struct Step {
  enum Kind { kRead, kWrite } kind = kRead;
  std::uint16_t port = 0;
  std::uint8_t value = 0;  // written, or expected
};

constexpr std::uint16_t kData = 0x330;
constexpr std::uint16_t kStatus = 0x331;

void RunSteps(const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.kind == Step::kWrite) {
      pc::OutPort(s.port, s.value);
    } else {
      // A mismatch is reported with its index, counted from 0, and the remaining steps still run.
      // In the first test, step 4 is the first read of 0xFE.
      EXPECT_EQ(pc::InPort(s.port), s.value) << "step " << i;
    }
  }
}

TEST(Mpu401, AnswersCommandsInIntelligentModeAndOnlyResetInUartMode) {
  TraceLines trace;
  RecordedMidi midi;
  pc::Machine m(pc::MachineConfig{}, HostWith(trace, midi));
  RunSteps({
      {Step::kRead, kStatus, 0x80},   // ready, nothing to read
      {Step::kWrite, kData, 0x90},    // data in intelligent mode: not sent
      {Step::kWrite, kStatus, 0xFF},  // reset: answered
      {Step::kRead, kStatus, 0x00},
      {Step::kRead, kData, 0xFE},
      {Step::kRead, kStatus, 0x80},
      {Step::kWrite, kStatus, 0x3F},  // UART mode: answered
      {Step::kRead, kData, 0xFE},
      {Step::kWrite, kStatus, 0x3F},  // again: not answered in UART mode
      {Step::kRead, kStatus, 0x80},
      {Step::kWrite, kData, 0x90},  // sent
      {Step::kWrite, kData, 0x45},
      {Step::kWrite, kStatus, 0xFF},  // reset leaves UART mode, answered
      {Step::kRead, kData, 0xFE},
      {Step::kWrite, kData, 0x40},    // not sent
      {Step::kWrite, kStatus, 0xAC},  // any command in intelligent mode: answered
      {Step::kRead, kData, 0xFE},
  });
  // Of the four data writes, 0x90, 0x90, 0x45 and 0x40, only the middle two fall in UART mode and
  // arrive.
  ASSERT_EQ(midi.bytes.size(), 2u);
  EXPECT_EQ(midi.bytes[0].second, 0x90);
  EXPECT_EQ(midi.bytes[1].second, 0x45);
  // Strictly less: two bytes written one after the other must not share a time.
  EXPECT_LT(midi.bytes[0].first, midi.bytes[1].first);
  const auto lines = testing_support::TraceEvents(trace.lines, "midi");
  EXPECT_EQ(lines, (std::vector<std::string>{"midi 0x90", "midi 0x45"}));
  // Each trace line carries the time the sink was given.
  for (const auto& line : trace.lines) {
    if (testing_support::TraceEvent(line) == "midi 0x45") {
      EXPECT_EQ(testing_support::TraceTime(line), midi.bytes[1].first);
    }
  }
}

TEST(Mpu401, WithoutAnInterfaceItsPortsReadFFAndNothingIsSent) {
  TraceLines trace;
  RecordedMidi midi;
  pc::MachineConfig config;
  config.mpu401_present = false;
  pc::Machine m(config, HostWith(trace, midi));
  EXPECT_EQ(m.mpu401(), nullptr);
  // With an interface, 0x3F would enter UART mode and 0x90 would then be sent, so these writes
  // show that nothing takes them.
  RunSteps({{Step::kRead, kStatus, 0xFF},
            {Step::kWrite, kStatus, 0x3F},
            {Step::kRead, kStatus, 0xFF},
            {Step::kRead, kData, 0xFF},
            {Step::kWrite, kData, 0x90}});
  EXPECT_TRUE(midi.bytes.empty());
  EXPECT_TRUE(testing_support::TraceEvents(trace.lines, "midi").empty());
}

}  // namespace
