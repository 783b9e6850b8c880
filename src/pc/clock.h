#pragma once
// The one emulated clock, counted in PIT input cycles.

#include <chrono>
#include <cstdint>
#include <optional>

namespace pc {

using Cycles = std::uint64_t;

inline constexpr Cycles kPitInputHz = 1193182;
// One tick of the program's fast timer (divisor 4096).
inline constexpr Cycles kFastTickCycles = 4096;

enum class ClockMode { kReal, kVirtual };

class Clock {
 public:
  explicit Clock(ClockMode mode);

  ClockMode mode() const { return mode_; }
  Cycles now() const { return now_; }

  // Time stamped on device events: the due time of the interrupt being
  // handled, otherwise now.
  Cycles event_time() const { return event_time_.value_or(now_); }
  void set_event_time(std::optional<Cycles> t) { event_time_ = t; }

  // Real mode: catch up with the monotonic clock.
  void follow_real();
  // Moves forward only; used by the virtual clock to jump to the next event.
  void advance_to(Cycles t);
  void advance_by(Cycles d) { advance_to(now_ + d); }
  // Real mode: sleeps until the monotonic clock reaches t, at most max_wait.
  void sleep_until(Cycles t, std::chrono::microseconds max_wait) const;
  // Real mode: time the machine spent itself (bus accesses) may run the
  // clock ahead of the monotonic clock; past max_lead it waits for it.
  void keep_near_real(Cycles max_lead) const;

 private:
  Cycles host_cycles() const;

  ClockMode mode_;
  Cycles now_ = 0;
  std::optional<Cycles> event_time_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace pc
