// How time passes while the program waits: HLT until the next interrupt,
// and the keyboard and tick-count polls of a wait loop. A poll on the way
// through work is a glance that lets only a BIOS call's time pass; a loop
// that does nothing but poll lets the virtual clock jump to the next event,
// and on the real clock never runs ahead of the host by more than bus time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "pc/machine.h"
#include "pc/services/bios.h"
#include "pc/services/cpu.h"
#include "pc/services/graphics.h"
#include "pc/services/interrupts.h"
#include "pc/services/ports.h"
#include "support/pc_ports.h"

namespace {

using testing_support::kCom1Vector;
using testing_support::kEndOfInterrupt;
using testing_support::kPicCommand;
using testing_support::kPicMask;
using testing_support::kTimerVector;

using pc::Cycles;
using pc::Machine;

constexpr std::uint16_t Com1(int offset) { return static_cast<std::uint16_t>(0x3F8 + offset); }
// A port nothing answers: writing it is work and changes nothing.
constexpr std::uint16_t kUnusedPort = 0x80;
constexpr std::uint32_t kWaitLoopPolls = Machine::kWaitLoopPolls;
constexpr Cycles kBiosCallCycles = Machine::kBiosCallCycles;

std::vector<Cycles> g_timer_runs;
std::vector<Cycles> g_com1_runs;

void TimerHandler() {
  g_timer_runs.push_back(Machine::current().clock().event_time());
  pc::OutPort(kPicCommand, kEndOfInterrupt);
}

void Com1ModemStatusHandler() {
  g_com1_runs.push_back(Machine::current().clock().now());
  pc::InPort(Com1(6));  // reading the modem status clears its change
  pc::OutPort(kPicCommand, kEndOfInterrupt);
}

void Work() { pc::OutPort(kUnusedPort, 0); }
void Poll() { pc::BiosKeyWaiting(); }

// A key the user types at a given emulated time.
class KeyAt final : public pc::InputSource {
 public:
  explicit KeyAt(Cycles at) : at_(at) {}
  void poll(pc::InputContext& ctx, bool at_keyboard) override {
    if (at_keyboard && !typed_ && ctx.now() >= at_) {
      ctx.press_key({'k', 0x25});
      typed_ = true;
    }
  }
  std::optional<Cycles> next_due(const pc::InputContext&) const override {
    if (typed_) return std::nullopt;
    return at_;
  }

 private:
  Cycles at_;
  bool typed_ = false;
};

// Changes CTS at given times, as a device on a serial port does.
class LineChanges final : public pc::SerialLink {
 public:
  explicit LineChanges(std::vector<Cycles> at) : at_(std::move(at)) {}
  void transmit(Cycles, std::uint8_t) override {}
  void set_modem_control(Cycles, bool, bool) override {}
  std::uint32_t line_events(Cycles since, Cycles until) override {
    return static_cast<std::uint32_t>(
        std::count_if(at_.begin(), at_.end(), [&](Cycles t) { return t > since && t <= until; }));
  }
  std::optional<Cycles> next_line_event(Cycles after) const override {
    for (const Cycles t : at_) {
      if (t > after) return t;
    }
    return std::nullopt;
  }

 private:
  std::vector<Cycles> at_;
};

class WaitTest : public ::testing::Test {
 protected:
  WaitTest() : machine_(pc::MachineConfig{}, pc::MachineHost{}) { g_timer_runs.clear(); }

  Cycles now() const { return machine_.now(); }
  Cycles next_tick() { return machine_.pit().next_irq0(); }
  Cycles period() { return machine_.pit().channel0_period(); }

  // Polls until one lets more than a BIOS call's time pass; how many it
  // took, 0 when none of `limit` did.
  std::uint32_t polls_until_time_jumps(std::uint32_t limit) {
    for (std::uint32_t i = 1; i <= limit; ++i) {
      const Cycles before = now();
      Poll();
      if (now() - before > kBiosCallCycles) return i;
    }
    return 0;
  }

  Machine machine_;
};

TEST_F(WaitTest, HaltJumpsToTheNextTimerTickAndRunsIt) {
  const Cycles tick = next_tick();
  pc::Halt();
  EXPECT_EQ(now(), tick);
  EXPECT_EQ(machine_.bios_tick_count(), 1u);
  pc::Halt();
  EXPECT_EQ(now(), tick + period());
  EXPECT_EQ(machine_.bios_tick_count(), 2u);
}

TEST_F(WaitTest, HaltWithInterruptsDisabledLetsNoTimePass) {
  pc::DisableInterrupts();
  const Cycles before = now();
  pc::Halt();
  EXPECT_EQ(now(), before);
  EXPECT_EQ(machine_.bios_tick_count(), 0u);
}

TEST(Halt, WakesAtASerialPortsInterruptOnlyWhenItsLineIsUnmasked) {
  constexpr Cycles kChange = 1000;
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked ? "IRQ 4 masked" : "IRQ 4 unmasked");
    g_com1_runs.clear();
    LineChanges link({kChange});
    pc::MachineHost host;
    host.com[0] = &link;
    Machine m(pc::MachineConfig{}, host);
    pc::WriteInterruptVector(kCom1Vector, &Com1ModemStatusHandler);
    if (!masked) pc::OutPort(kPicMask, static_cast<std::uint8_t>(pc::InPort(kPicMask) & ~0x10));
    pc::OutPort(Com1(4), 0x08);  // OUT2
    pc::OutPort(Com1(1), 0x08);  // the modem-status interrupt
    const Cycles tick = m.pit().next_irq0();
    ASSERT_LT(kChange, tick);
    pc::Halt();
    if (masked) {
      EXPECT_TRUE(g_com1_runs.empty());
      EXPECT_EQ(m.bios_tick_count(), 1u);
      EXPECT_EQ(m.clock().now(), tick);
    } else {
      EXPECT_EQ(g_com1_runs, (std::vector<Cycles>{kChange}));
      EXPECT_EQ(m.bios_tick_count(), 0u);
    }
  }
}

TEST_F(WaitTest, AWaitLoopJumpsToTheNextTickAtItsLimitAndNotOnePollBefore) {
  Work();
  Poll();  // sees the work: the count starts here
  const Cycles start = now();
  const Cycles tick = next_tick();
  for (std::uint32_t i = 1; i < kWaitLoopPolls; ++i) Poll();
  EXPECT_EQ(now(), start + (kWaitLoopPolls - 1) * kBiosCallCycles);
  EXPECT_EQ(machine_.bios_tick_count(), 0u);

  Poll();
  EXPECT_EQ(now(), tick) << "to the tick, not past it";
  EXPECT_EQ(machine_.bios_tick_count(), 1u);
  // Known for a wait loop now: each further poll waits for the next tick.
  Poll();
  EXPECT_EQ(now(), tick + period());
  EXPECT_EQ(machine_.bios_tick_count(), 2u);

  // Work ends the wait loop: a whole run of polls again before a jump.
  Work();
  Poll();
  EXPECT_EQ(polls_until_time_jumps(2 * kWaitLoopPolls), kWaitLoopPolls);
}

// Fewer polls than make a wait loop, with work between them: only the time
// of the BIOS calls passes, however often it happens.
TEST(WaitLoop, WorkBetweenPollsKeepsTheClockFromJumping) {
  struct Case {
    const char* name;
    std::function<void(Machine&)> work;
  };
  const Case cases[] = {
      {"a port write", [](Machine&) { Work(); }},
      {"drawing on the screen",
       [](Machine& m) {
         const auto before = m.vga().generation();
         pc::GraphicsLine(0, 0, 20, 0);
         ASSERT_NE(m.vga().generation(), before);
       }},
      {"a key read",
       [](Machine& m) {
         m.press_key({'a', 0x1E});
         pc::BiosReadKey();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(pc::MachineConfig{}, pc::MachineHost{});
    const Cycles start = m.clock().now();
    std::uint32_t polls = 0;
    for (int round = 0; round < 8; ++round) {
      c.work(m);
      for (std::uint32_t i = 1; i < kWaitLoopPolls; ++i, ++polls) Poll();
    }
    EXPECT_EQ(m.bios_tick_count(), 0u);
    EXPECT_LT(m.clock().now(), m.pit().next_irq0());
    EXPECT_GE(m.clock().now(), start + polls * kBiosCallCycles);
  }
}

TEST_F(WaitTest, AHandlersPortWritesDoNotEndTheWaitLoop) {
  pc::WriteInterruptVector(kTimerVector, &TimerHandler);
  Work();
  Poll();
  const Cycles tick = next_tick();
  EXPECT_EQ(polls_until_time_jumps(2 * kWaitLoopPolls), kWaitLoopPolls);
  Poll();
  Poll();
  EXPECT_EQ(g_timer_runs, (std::vector<Cycles>{tick, tick + period(), tick + 2 * period()}));
}

TEST_F(WaitTest, AWaitLoopWithNothingDueLeavesTheVirtualClockAlone) {
  // No interrupts and no input: nothing will ever happen by itself.
  pc::DisableInterrupts();
  Work();
  Poll();
  const Cycles start = now();
  const std::uint32_t polls = kWaitLoopPolls + 3;
  for (std::uint32_t i = 0; i < polls; ++i) Poll();
  EXPECT_EQ(now(), start + polls * kBiosCallCycles);
}

TEST(WaitLoop, StopsAtTheNextInputBeforeTheTimer) {
  constexpr Cycles kTyped = 30000;
  KeyAt key(kTyped);
  pc::MachineHost host;
  host.inputs.push_back(&key);
  Machine m(pc::MachineConfig{}, host);
  ASSERT_LT(kTyped, m.pit().next_irq0());
  EXPECT_EQ(pc::BiosReadKey(), 0x256B);
  EXPECT_EQ(m.clock().now(), kTyped);
  EXPECT_EQ(m.bios_tick_count(), 0u);
}

// On the real clock a wait sleeps instead of jumping, and only the bus time
// of port accesses runs the machine ahead of the host, by at most about a
// millisecond.
TEST(RealClockWait, NeverRunsAheadOfTheHostByMoreThanBusTime) {
  constexpr Cycles kBusLead = Machine::kRealBusLeadCycles;
  pc::Clock host(pc::ClockMode::kReal);  // started first: never behind the machine's
  pc::MachineConfig config;
  config.clock = pc::ClockMode::kReal;
  Machine m(config, pc::MachineHost{});

  Cycles last = 0;
  Cycles most_ahead = 0;
  const auto check = [&] {
    host.follow_real();
    const Cycles t = m.clock().now();
    EXPECT_GE(t, last);
    last = t;
    if (t > host.now()) most_ahead = std::max(most_ahead, t - host.now());
  };
  for (int i = 0; i < 3000; ++i) {
    pc::IoDelay();
    check();
  }
  // A wait loop until the next BIOS tick: polls that sleep towards it.
  const std::uint32_t ticks = m.bios_tick_count();
  while (m.bios_tick_count() == ticks) {
    pc::BiosTickCount();
    check();
  }
  for (int i = 0; i < 3000; ++i) {
    pc::OutPort(kUnusedPort, 0);
    check();
  }
  for (int i = 0; i < 3; ++i) {
    pc::Halt();
    check();
  }
  EXPECT_LE(most_ahead, kBusLead + 1);
}

}  // namespace
