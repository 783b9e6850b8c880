// The emulated clock on its own: the virtual clock moves only when told to
// and only forward; the real one follows the monotonic clock. Waits are
// checked against a real clock started earlier (a witness that is never
// behind), so a loaded machine can only make them pass more easily.
#include "pc/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using pc::Clock;
using pc::ClockMode;
using pc::Cycles;

constexpr Cycles kMillisecond = pc::kPitInputHz / 1000;
constexpr Cycles kMinute = pc::kPitInputHz * 60;
// Microseconds are the unit of a wait; rounding them may wake it a cycle or two short.
constexpr Cycles kRounding = 2;

Cycles RealNow(Clock& witness) {
  witness.follow_real();
  return witness.now();
}

TEST(Clock, VirtualTimeMovesForwardOnlyAndOnlyWhenTold) {
  Clock clock(ClockMode::kVirtual);
  EXPECT_EQ(clock.now(), 0u);
  clock.advance_to(1000);
  EXPECT_EQ(clock.now(), 1000u);
  clock.advance_to(400);  // the past: no step back
  EXPECT_EQ(clock.now(), 1000u);
  clock.advance_by(24);
  EXPECT_EQ(clock.now(), 1024u);
  clock.advance_by(0);
  EXPECT_EQ(clock.now(), 1024u);

  // Real time passing leaves it where it is.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  clock.follow_real();
  EXPECT_EQ(clock.now(), 1024u);
}

TEST(Clock, EventTimeIsTheTimeSetWhileOneIsSetAndFollowsNowOtherwise) {
  for (const ClockMode mode : {ClockMode::kVirtual, ClockMode::kReal}) {
    SCOPED_TRACE(mode == ClockMode::kReal ? "real" : "virtual");
    Clock clock(mode);
    clock.advance_to(5000);
    EXPECT_EQ(clock.event_time(), clock.now());
    // An interrupt that fell due earlier is being handled: its time, even
    // behind now and while now moves on.
    clock.set_event_time(4096);
    clock.advance_by(300);
    EXPECT_EQ(clock.event_time(), 4096u);
    EXPECT_GE(clock.now(), 5300u);
    clock.set_event_time(std::nullopt);
    clock.advance_by(7);
    EXPECT_EQ(clock.event_time(), clock.now());
  }
}

TEST(Clock, RealTimeFollowsTheMonotonicClock) {
  Clock clock(ClockMode::kReal);
  Cycles last = clock.now();
  for (int i = 0; i < 1000; ++i) {
    clock.follow_real();
    ASSERT_GE(clock.now(), last);
    last = clock.now();
  }
  // A sleep lasts at least as long as asked, so the clock has moved at
  // least that far.
  const Cycles before = clock.now();
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  clock.follow_real();
  EXPECT_GE(clock.now(), before + 3 * kMillisecond - 1);
}

TEST(Clock, RealTimeRunAheadIsNotPulledBack) {
  // Time the machine spent itself puts the clock ahead of the host's;
  // following the host never takes it back.
  Clock clock(ClockMode::kReal);
  clock.advance_by(kMinute);
  const Cycles ahead = clock.now();
  clock.follow_real();
  EXPECT_EQ(clock.now(), ahead);
}

TEST(Clock, SleepUntilReachesItsTimeOrStopsAtTheLongestWait) {
  Clock witness(ClockMode::kReal);
  Clock clock(ClockMode::kReal);

  clock.follow_real();
  const Cycles soon = clock.now() + 5 * kMillisecond;
  clock.sleep_until(soon, std::chrono::seconds(30));
  clock.follow_real();
  EXPECT_GE(clock.now() + kRounding, soon);

  // A time a minute away with a wait of at most a millisecond: back long before it.
  clock.follow_real();
  const Cycles far = clock.now() + kMinute;
  clock.sleep_until(far, std::chrono::milliseconds(1));
  EXPECT_LT(RealNow(witness), far);

  // A time already past returns at once; sleeping does not move the clock.
  const Cycles now = clock.now();
  clock.sleep_until(0, std::chrono::seconds(30));
  EXPECT_EQ(clock.now(), now);
}

TEST(Clock, KeepNearRealWaitsOnlyOnceTheLeadIsPassedUntilBackWithinIt) {
  Clock witness(ClockMode::kReal);

  // Within the lead: no wait, although the host is a minute behind.
  Clock within(ClockMode::kReal);
  within.advance_by(kMinute);
  within.keep_near_real(2 * kMinute);
  EXPECT_LT(RealNow(witness), kMinute);

  // Past the lead: back only once the host is within the lead again.
  constexpr Cycles kLead = kMillisecond;
  Clock past(ClockMode::kReal);
  past.follow_real();
  past.advance_by(10 * kMillisecond);
  const Cycles ahead = past.now();
  past.keep_near_real(kLead);
  EXPECT_GE(RealNow(witness) + kLead + kRounding, ahead);
  EXPECT_EQ(past.now(), ahead);
}

TEST(Clock, TheVirtualClockNeverWaitsForTheHost) {
  Clock witness(ClockMode::kReal);
  Clock clock(ClockMode::kVirtual);
  clock.advance_to(kMinute);
  clock.keep_near_real(0);
  clock.sleep_until(2 * kMinute, std::chrono::minutes(2));
  EXPECT_LT(RealNow(witness), kMinute);
  EXPECT_EQ(clock.now(), kMinute);
}

}  // namespace
