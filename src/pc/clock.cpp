/*
 * Keeps emulated time, which moves forward only, and in real mode ties it to the host's steady
 * clock. Host time is converted to cycles counted from construction. In virtual mode the sleeping
 * and following calls do nothing, so time moves only when advanced.
 */
#include "pc/clock.h"

#include <thread>

namespace pc {

Clock::Clock(ClockMode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

Cycles Clock::host_cycles() const {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  // Split to keep the product inside 64 bits for centuries of uptime.
  const Cycles whole_seconds = static_cast<Cycles>(ns / 1'000'000'000);
  // For 1.5 seconds this leaves 500,000,000 ns, giving 1193182 + 596591 = 1789773 cycles.
  const Cycles rest_ns = static_cast<Cycles>(ns % 1'000'000'000);
  return whole_seconds * kPitInputHz + rest_ns * kPitInputHz / 1'000'000'000;
}

void Clock::follow_real() {
  if (mode_ == ClockMode::kReal) advance_to(host_cycles());
}

void Clock::advance_to(Cycles t) {
  if (t > now_) now_ = t;
}

void Clock::sleep_until(Cycles t, std::chrono::microseconds max_wait) const {
  if (mode_ != ClockMode::kReal) return;
  const Cycles host_now = host_cycles();
  // Cycles are unsigned, so a past t would wrap to a huge wait below.
  if (t <= host_now) return;
  const auto wait = std::chrono::microseconds((t - host_now) * 1'000'000 / kPitInputHz);
  std::this_thread::sleep_for(wait < max_wait ? wait : max_wait);
}

void Clock::keep_near_real(Cycles max_lead) const {
  if (mode_ != ClockMode::kReal) return;
  const Cycles host_now = host_cycles();
  if (now_ <= host_now + max_lead) return;
  // Waits off the whole lead, not just the part past max_lead: 2000 cycles ahead sleeps 1676
  // microseconds.
  const auto wait = std::chrono::microseconds((now_ - host_now) * 1'000'000 / kPitInputHz);
  std::this_thread::sleep_for(wait);
}

}  // namespace pc
