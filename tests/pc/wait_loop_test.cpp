// How time passes while the program waits: HLT until the next interrupt (a
// tick, a serial port's or a key typed), and the BIOS's wait for a key. A
// keyboard or tick-count poll lets only a BIOS call's time pass, however many
// come in a row; on the real clock the machine never runs ahead of the host
// by more than bus time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "pc/machine.h"
#include "pc/services/bios.h"
#include "pc/services/cpu.h"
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

void Poll() { pc::BiosKeyWaiting(); }

// A key the user types at a given emulated time.
class KeyAt final : public pc::InputSource {
 public:
  explicit KeyAt(Cycles at) : at_(at) {}
  void poll(pc::InputContext& ctx, bool) override {
    if (!typed_ && ctx.now() >= at_) {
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

// A walk over thousands of symbols that sound nothing polls once per
// symbol: it costs its polls and nothing more, with or without a handler.
TEST_F(WaitTest, PollsInARowCostOnlyTheirBiosCallsHoweverMany) {
  for (const std::uint32_t polls : {300u, 1000u, 5000u, 30000u}) {
    SCOPED_TRACE(polls);
    const Cycles start = now();
    for (std::uint32_t i = 0; i < polls; ++i) Poll();
    EXPECT_EQ(now(), start + polls * kBiosCallCycles);
  }
  // 36,300 polls of 4 cycles: the two ticks due on the way came.
  EXPECT_EQ(machine_.bios_tick_count(), 2u);
}

TEST_F(WaitTest, HaltStopsAtAKeyTypedBeforeTheTimer) {
  constexpr Cycles kTyped = 30000;
  KeyAt key(kTyped);
  pc::MachineHost host;
  host.inputs.push_back(&key);
  Machine m(pc::MachineConfig{}, host);
  ASSERT_LT(kTyped, m.pit().next_irq0());
  pc::Halt();
  EXPECT_EQ(m.clock().now(), kTyped);
  EXPECT_FALSE(m.keyboard().empty());
  // A key typed before and not yet read is no interrupt: the next halt
  // waits for the tick.
  const Cycles tick = m.pit().next_irq0();
  pc::Halt();
  EXPECT_EQ(m.clock().now(), tick);
  EXPECT_EQ(m.bios_tick_count(), 1u);
}

TEST(WaitForKey, ReadKeyStopsAtTheNextInputBeforeTheTimer) {
  constexpr Cycles kTyped = 30000;
  KeyAt key(kTyped);
  pc::MachineHost host;
  host.inputs.push_back(&key);
  Machine m(pc::MachineConfig{}, host);
  ASSERT_LT(kTyped, m.pit().next_irq0());
  EXPECT_EQ(pc::BiosReadKey(), 0x256B);
  // The halt ends as the key comes; the BIOS then looks once more.
  EXPECT_EQ(m.clock().now(), kTyped + kBiosCallCycles);
  EXPECT_EQ(m.bios_tick_count(), 0u);
}

TEST(WaitForKey, ReadKeyRunsEveryTickOnTheWayToALateKey) {
  g_timer_runs.clear();
  const Cycles typed = 10 * 65536 + 100;
  KeyAt key(typed);
  pc::MachineHost host;
  host.inputs.push_back(&key);
  Machine m(pc::MachineConfig{}, host);
  pc::WriteInterruptVector(kTimerVector, &TimerHandler);
  EXPECT_EQ(pc::BiosReadKey(), 0x256B);
  EXPECT_EQ(m.clock().now(), typed + kBiosCallCycles);
  ASSERT_EQ(g_timer_runs.size(), 10u);
  for (std::size_t i = 0; i < g_timer_runs.size(); ++i) {
    EXPECT_EQ(g_timer_runs[i], (i + 1) * 65536);
  }
}

// On the real clock the BIOS's wait for a key sleeps on the host; the ticks
// of the time slept come when it wakes, each at its own emulated time.
TEST(WaitForKey, RealClockCatchesUpTheTicksInOrder) {
  g_timer_runs.clear();
  pc::MachineConfig config;
  config.clock = pc::ClockMode::kReal;
  Machine m(config, pc::MachineHost{});
  pc::WriteInterruptVector(kTimerVector, &TimerHandler);
  const auto start = std::chrono::steady_clock::now();
  m.wait_for_key();
  const auto slept = std::chrono::steady_clock::now() - start;
  EXPECT_GE(slept, Machine::kRestInterval);
  EXPECT_GE(g_timer_runs.size(), 1u);
  for (std::size_t i = 1; i < g_timer_runs.size(); ++i) {
    EXPECT_EQ(g_timer_runs[i], g_timer_runs[i - 1] + 65536);
  }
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
  // Polls of the tick count until the next BIOS tick.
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
