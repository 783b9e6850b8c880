// Hardware interrupts as the program meets them: nothing runs between its
// calls into the machine; at the next call the handlers that fell due run,
// in order, each stamped with its own due time, however late it is taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/services/cpu.h"
#include "pc/services/interrupts.h"
#include "pc/services/ports.h"
#include "support/pc_ports.h"
#include "support/trace_capture.h"

namespace {

using testing_support::kCom1;
using testing_support::kCom1Vector;
using testing_support::kCom2;
using testing_support::kCom2Vector;
using testing_support::kEndOfInterrupt;
using testing_support::kPicCommand;
using testing_support::kPicMask;
using testing_support::kTimerVector;

using testing_support::TraceLines;

constexpr std::uint8_t kBreakVector = 0x23;
constexpr std::uint16_t kIdentification = 2;

// What a handler saw when it ran.
struct HandlerRun {
  char who = '?';  // T timer, 1 COM1, 2 COM2, B break
  pc::Cycles event_time = 0;
  pc::Cycles now = 0;
  bool interrupts_enabled = false;
  int depth = 0;  // handlers running, this one included
};

std::vector<HandlerRun> g_runs;
int g_depth = 0;
int g_long_handler_runs = 0;

void Record(char who) {
  const pc::Clock& clock = pc::Machine::current().clock();
  g_runs.push_back({who, clock.event_time(), clock.now(),
                    (pc::ReadFlags() & pc::kFlagInterruptEnable) != 0, g_depth});
}

std::vector<pc::Cycles> EventTimes() {
  std::vector<pc::Cycles> times;
  for (const HandlerRun& run : g_runs) times.push_back(run.event_time);
  return times;
}

std::string Order() {
  std::string order;
  for (const HandlerRun& run : g_runs) order += run.who;
  return order;
}

void TimerHandler() {
  ++g_depth;
  Record('T');
  pc::OutPort(kPicCommand, kEndOfInterrupt);
  --g_depth;
}

void TimerHandlerWithoutEoi() { Record('T'); }

// The first run takes two timer periods, with interrupts enabled again and
// calls into the machine on the way.
void LongTimerHandler() {
  ++g_depth;
  Record('T');
  if (g_long_handler_runs++ == 0) {
    pc::Machine& m = pc::Machine::current();
    pc::OutPort(kPicCommand, kEndOfInterrupt);
    pc::EnableInterrupts();
    m.clock().advance_by(2 * m.pit().channel0_period());
    pc::IoDelay();
  } else {
    pc::OutPort(kPicCommand, kEndOfInterrupt);
  }
  --g_depth;
}

// Reading the identification clears a transmitter-empty cause.
void Com1Handler() {
  Record('1');
  pc::InPort(kCom1 + kIdentification);
  pc::OutPort(kPicCommand, kEndOfInterrupt);
}

// Leaves the cause standing, so the line stays high (a runaway is cut short).
void Com1HandlerLeavingTheCause() {
  Record('1');
  if (g_runs.size() > 5) pc::InPort(kCom1 + kIdentification);
  pc::OutPort(kPicCommand, kEndOfInterrupt);
}

void Com2Handler() {
  Record('2');
  pc::InPort(kCom2 + kIdentification);
  pc::OutPort(kPicCommand, kEndOfInterrupt);
}

class InterruptDelivery : public ::testing::Test {
 protected:
  InterruptDelivery() : machine_(pc::MachineConfig{}, Host()) {
    g_runs.clear();
    g_depth = 0;
    g_long_handler_runs = 0;
  }
  pc::MachineHost Host() {
    pc::MachineHost host;
    host.trace = &trace_;
    return host;
  }

  // Time passes while the program does not call into the machine.
  void pass_until(pc::Cycles t) { machine_.clock().advance_to(t); }
  pc::Cycles first_tick() const { return first_tick_; }
  pc::Cycles period() { return machine_.pit().channel0_period(); }
  // Past three ticks, with room for the bus time of a few calls before the fourth.
  pc::Cycles late() { return first_tick() + 3 * period() - 100; }

  static void Unmask(std::uint8_t irqs) {
    pc::OutPort(kPicMask, static_cast<std::uint8_t>(pc::InPort(kPicMask) & ~irqs));
  }
  // A UART's transmitter-empty interrupt enabled and let through to the PIC.
  static void RaiseTransmitterEmpty(std::uint16_t base) {
    pc::OutPort(static_cast<std::uint16_t>(base + 4), 0x08);  // OUT2
    pc::OutPort(static_cast<std::uint16_t>(base + 1), 0x02);  // empty now, so raised at once
  }

  TraceLines trace_;
  pc::Machine machine_;
  const pc::Cycles first_tick_ = machine_.pit().next_irq0();
};

TEST_F(InterruptDelivery, TicksThatFellDueRunInOrderAtTheirOwnTimesAtTheNextCall) {
  pc::WriteInterruptVector(kTimerVector, &TimerHandler);
  pass_until(late());
  EXPECT_TRUE(g_runs.empty()) << "a handler ran while the program did not call in";
  trace_.lines.clear();

  pc::ReadFlags();
  EXPECT_EQ(EventTimes(), (std::vector<pc::Cycles>{first_tick(), first_tick() + period(),
                                                   first_tick() + 2 * period()}));
  for (const HandlerRun& run : g_runs) {
    EXPECT_GE(run.now, late());
    EXPECT_FALSE(run.interrupts_enabled) << "the CPU clears IF on entry";
  }
  // What a handler does is stamped with its tick's time, not with when it ran.
  std::vector<unsigned long long> stamps;
  for (const std::string& line : trace_.lines) stamps.push_back(testing_support::TraceTime(line));
  EXPECT_EQ(stamps, (std::vector<unsigned long long>{first_tick(), first_tick() + period(),
                                                     first_tick() + 2 * period()}));
  EXPECT_EQ(machine_.clock().event_time(), machine_.clock().now());
  EXPECT_TRUE(pc::ReadFlags() & pc::kFlagInterruptEnable) << "IRET restores IF";
  EXPECT_EQ(machine_.pit().next_irq0(), first_tick() + 3 * period());
}

TEST_F(InterruptDelivery, WithInterruptsDisabledOneTickStaysLatchedAndTheRestAreLost) {
  pc::WriteInterruptVector(kTimerVector, &TimerHandler);
  pc::DisableInterrupts();
  pass_until(late());
  pc::ReadFlags();
  pc::IoDelay();
  EXPECT_TRUE(g_runs.empty());

  pc::EnableInterrupts();
  EXPECT_EQ(EventTimes(), (std::vector<pc::Cycles>{first_tick()}));
  // The timer keeps its beat: the next tick is the one after the lost ones.
  pass_until(first_tick() + 3 * period());
  pc::IoDelay();
  EXPECT_EQ(EventTimes(), (std::vector<pc::Cycles>{first_tick(), first_tick() + 3 * period()}));
}

TEST_F(InterruptDelivery, ATickWaitsForTheEndOfInterruptOfTheOneBefore) {
  pc::WriteInterruptVector(kTimerVector, &TimerHandlerWithoutEoi);
  pass_until(late());
  pc::IoDelay();
  pc::IoDelay();
  EXPECT_EQ(EventTimes(), (std::vector<pc::Cycles>{first_tick()}));

  // The main flow acknowledges it late; the latched tick keeps its time and
  // the one that came meanwhile is lost.
  pc::OutPort(kPicCommand, kEndOfInterrupt);
  pc::IoDelay();
  EXPECT_EQ(EventTimes(), (std::vector<pc::Cycles>{first_tick(), first_tick() + period()}));
  pc::OutPort(kPicCommand, kEndOfInterrupt);
  pc::IoDelay();
  EXPECT_EQ(EventTimes(), (std::vector<pc::Cycles>{first_tick(), first_tick() + period()}));
  EXPECT_EQ(machine_.pit().next_irq0(), first_tick() + 3 * period());
}

TEST_F(InterruptDelivery, AHandlerIsNotEnteredAgainAndTheTicksItOutlastsFollowAtTheirTimes) {
  pc::WriteInterruptVector(kTimerVector, &LongTimerHandler);
  pass_until(first_tick());
  pc::IoDelay();
  EXPECT_EQ(EventTimes(), (std::vector<pc::Cycles>{first_tick(), first_tick() + period(),
                                                   first_tick() + 2 * period()}));
  for (const HandlerRun& run : g_runs) EXPECT_EQ(run.depth, 1) << run.event_time;
  EXPECT_GE(g_runs.back().now, first_tick() + 2 * period());
  EXPECT_TRUE(pc::ReadFlags() & pc::kFlagInterruptEnable);
}

TEST_F(InterruptDelivery, PendingInterruptsRunTimerFirstThenCom2ThenCom1) {
  pc::WriteInterruptVector(kTimerVector, &TimerHandler);
  pc::WriteInterruptVector(kCom1Vector, &Com1Handler);
  pc::WriteInterruptVector(kCom2Vector, &Com2Handler);
  Unmask(0x18);  // IRQ 3 and 4
  pc::DisableInterrupts();
  RaiseTransmitterEmpty(kCom1);
  RaiseTransmitterEmpty(kCom2);
  pass_until(first_tick());
  pc::IoDelay();
  EXPECT_EQ(Order(), "");

  pc::EnableInterrupts();
  EXPECT_EQ(Order(), "T21");
  // Each rising line is one request: the causes are cleared, nothing repeats.
  pc::IoDelay();
  EXPECT_EQ(Order(), "T21");
}

TEST_F(InterruptDelivery, AMaskedSerialRequestIsTakenOnceUnmasked) {
  pc::WriteInterruptVector(kCom1Vector, &Com1Handler);
  ASSERT_TRUE(pc::InPort(kPicMask) & 0x10) << "the BIOS leaves IRQ 4 masked";
  RaiseTransmitterEmpty(kCom1);
  pc::IoDelay();
  pc::IoDelay();
  EXPECT_EQ(Order(), "");

  Unmask(0x10);
  pc::IoDelay();
  EXPECT_EQ(Order(), "1");
  pc::IoDelay();
  EXPECT_EQ(Order(), "1");
}

// The serial requests are edge-triggered: a line that stays high is one
// request, and the next comes when it falls and rises again.
TEST_F(InterruptDelivery, ALineLeftHighIsOneRequest) {
  pc::WriteInterruptVector(kCom1Vector, &Com1HandlerLeavingTheCause);
  Unmask(0x10);
  RaiseTransmitterEmpty(kCom1);
  pc::IoDelay();
  pc::IoDelay();
  EXPECT_EQ(Order(), "1");

  pc::InPort(kCom1 + kIdentification);  // the cause read away: the line falls
  pc::OutPort(kCom1, 'x');              // sent at once: the holding register is empty again
  pc::IoDelay();
  EXPECT_EQ(Order(), "11");
}

TEST_F(InterruptDelivery, ASerialRequestWaitsWhileTheTimerIsInService) {
  pc::WriteInterruptVector(kTimerVector, &TimerHandlerWithoutEoi);
  pc::WriteInterruptVector(kCom1Vector, &Com1Handler);
  Unmask(0x10);
  pass_until(first_tick());
  pc::IoDelay();
  ASSERT_EQ(Order(), "T");
  RaiseTransmitterEmpty(kCom1);
  pc::IoDelay();
  EXPECT_EQ(Order(), "T");
  pc::OutPort(kPicCommand, kEndOfInterrupt);
  pc::IoDelay();
  EXPECT_EQ(Order(), "T1");
}

// Ctrl-Break: DOS's own handler ends the program with code 0.
TEST_F(InterruptDelivery, BreakWithDosOwnHandlerEndsTheProgram) {
  machine_.press_break();
  try {
    pc::IoDelay();
    ADD_FAILURE() << "the program went on after Ctrl-Break";
  } catch (const pc::ProcessExit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
}

// A program's own Ctrl-Break handler runs in the main flow: the timer
// keeps ticking while it works, and a second break waits until it is done.
void BreakHandler() {
  pc::Machine& m = pc::Machine::current();
  ++g_depth;
  Record('B');
  m.press_break();
  m.clock().advance_to(m.pit().next_irq0());
  pc::IoDelay();
  --g_depth;
}

TEST_F(InterruptDelivery, AProgramsBreakHandlerRunsInTheMainFlowOneBreakAtATime) {
  pc::WriteInterruptVector(kTimerVector, &TimerHandler);
  pc::WriteInterruptVector(kBreakVector, &BreakHandler);
  machine_.press_break();
  pc::IoDelay();
  ASSERT_EQ(Order(), "BT");
  EXPECT_TRUE(g_runs[0].interrupts_enabled);
  EXPECT_EQ(g_runs[1].depth, 2) << "the tick ran while the break handler worked";
  EXPECT_EQ(g_runs[1].event_time, first_tick());

  // The break pressed inside the handler is taken at the next call.
  pc::ReadFlags();
  ASSERT_EQ(Order(), "BTBT");
  EXPECT_EQ(g_runs[2].depth, 1);
}

}  // namespace
