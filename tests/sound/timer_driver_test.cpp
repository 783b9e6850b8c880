#include "sound/timer_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/services/cpu.h"
#include "pc/services/interrupts.h"
#include "shell/shell_reset.h"
#include "support/trace_capture.h"

namespace {

using testing_support::TraceLines;

std::vector<std::string> Events(const TraceLines& trace) {
  return testing_support::TraceEvents(trace.lines);
}

class TimerDriverTest : public ::testing::Test {
 protected:
  TimerDriverTest() : machine_(pc::MachineConfig{}, Host()) { ResetProgram(); }

  pc::MachineHost Host() {
    pc::MachineHost host;
    host.trace = &trace_;
    return host;
  }
  // A new channel 0 count takes effect at the end of the running half-cycle,
  // up to 32768 cycles after it is written.
  void InstallAndSettle() {
    TimerInstall();
    WaitTicks(16);
    trace_.lines.clear();
  }
  void WaitTicks(int ticks) {
    const pc::Cycles end = machine_.clock().now() + static_cast<pc::Cycles>(ticks) * 4096;
    while (machine_.clock().now() < end) pc::Halt();
  }

  TraceLines trace_;
  pc::Machine machine_;
};

TEST_F(TimerDriverTest, InstallSpeedsTheTimerUpAndTakesBothVectors) {
  TimerInstall();
  EXPECT_EQ(Events(trace_), (std::vector<std::string>{"out 0x40 0x00", "out 0x40 0x10",
                                                      "vector 0x08", "vector 0x23"}));
  EXPECT_EQ(machine_.pit().channel0_period(), 4096u);
  EXPECT_EQ(pc::DosGetVector(0x08), &TimerTick);
  EXPECT_EQ(pc::DosGetVector(0x23), &BreakHandler);
  EXPECT_TRUE(pc::ReadFlags() & pc::kFlagInterruptEnable);
}

// The BIOS's channel 0 counts 65536 in mode 3 from start-up; the fast count
// written early in its high half loads when that half ends, and the first
// fast tick follows half a fast count later.
TEST_F(TimerDriverTest, TheFirstFastTickComesHalfAFastCountAfterTheBiosHalfCycle) {
  TimerInstall();
  TimerSetCountdown(100);
  // Each tick's handler ends with its end of interrupt, one bus cycle.
  pc::Halt();
  EXPECT_EQ(machine_.clock().now(), 32768u + 2048u + 1);
  EXPECT_EQ(TimerDriver.countdown, 99u);
  pc::Halt();
  EXPECT_EQ(machine_.clock().now(), 32768u + 2048u + 4096u + 1);
  EXPECT_EQ(TimerDriver.countdown, 98u);
}

TEST_F(TimerDriverTest, CountdownFallsOneATickAndStopsAtZero) {
  InstallAndSettle();
  TimerSetCountdown(10);
  WaitTicks(4);
  EXPECT_EQ(TimerGetCountdown(), 6);
  WaitTicks(20);
  EXPECT_EQ(TimerGetCountdown(), 0);
}

TEST_F(TimerDriverTest, EverySixteenthTickReachesTheBios) {
  InstallAndSettle();
  const std::uint32_t start = machine_.bios_tick_count();
  WaitTicks(160);
  EXPECT_EQ(machine_.bios_tick_count() - start, 10u);
}

TEST_F(TimerDriverTest, RemoveRestoresTheBiosRateWithinSixteenTicksAndFreezesTheCountdown) {
  InstallAndSettle();
  WaitTicks(5);
  TimerSetCountdown(100);
  trace_.lines.clear();
  TimerRemove();
  TimerAwaitRestore();
  EXPECT_EQ(pc::DosGetVector(0x08), TimerDriver.old_timer_vector);
  EXPECT_NE(pc::DosGetVector(0x23), &BreakHandler);
  EXPECT_EQ(machine_.pit().channel0_period(), 65536u);
  const auto events = Events(trace_);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0], "vector 0x08");
  // The restore falls on the tick that would have gone to the BIOS.
  const auto restore_at = std::stoull(trace_.lines[1]);
  const auto removed_at = std::stoull(trace_.lines[0]);
  EXPECT_LE(restore_at - removed_at, 16u * 4096u);
  const std::uint16_t frozen = TimerGetCountdown();
  WaitTicks(3);
  EXPECT_EQ(TimerGetCountdown(), frozen);
}

TEST_F(TimerDriverTest, ToneOnWithNoTimeLeftLoadsTheDivisorAndOpensTheGate) {
  InstallAndSettle();
  SpeakerToneOn(50, 2712);
  EXPECT_EQ(Events(trace_),
            (std::vector<std::string>{"out 0x43 0xB6", "out 0x61 0x30", "out 0x42 0x98",
                                      "out 0x42 0x0A", "out 0x61 0x33"}));
  EXPECT_EQ(TimerGetCountdown(), 50);
  EXPECT_EQ(machine_.pit().channel2_divisor(), 2712u);
  TimerSetCountdown(0);
  trace_.lines.clear();
  SpeakerToneOff();
  EXPECT_EQ(Events(trace_), (std::vector<std::string>{"out 0x43 0xB6", "out 0x61 0x30"}));
}

// A loop runs while the countdown is above its target, 20 below where it
// started: with exactly 20 left it runs down to 0, and 40 left take both
// loops their full 20.
TEST_F(TimerDriverTest, StepLoopsLastTwentyTicksEachWhileTimeIsLeft) {
  InstallAndSettle();
  const struct {
    std::uint16_t left;
    int lasts_ticks;
  } cases[] = {{60, 40}, {40, 40}, {39, 20}, {30, 20}, {20, 20}, {19, 0}, {0, 0}};
  for (const auto& c : cases) {
    TimerSetCountdown(c.left);
    const pc::Cycles start = machine_.clock().now();
    SpeakerToneOn(5, 1000);
    const double spent_ticks = static_cast<double>(machine_.clock().now() - start) / 4096.0;
    EXPECT_NEAR(spent_ticks, c.lasts_ticks, 1.0) << "left " << c.left;
    EXPECT_EQ(TimerGetCountdown(), 5);
  }
}

}  // namespace
