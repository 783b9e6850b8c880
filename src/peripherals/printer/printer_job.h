#pragma once
// When a print job ends, for printers that hand on whole jobs: after a form
// feed the printer is left alone for a while.

#include "pc/clock.h"

namespace peripherals {

// Long enough that drawing the next page between two sheets of one job never
// ends it.
inline constexpr pc::Cycles kJobEndIdleCycles = 2 * pc::kPitInputHz;

class JobEnd {
 public:
  void byte_printed(pc::Cycles now) {
    open_ = true;
    last_byte_cycles_ = now;
  }
  bool open() const { return open_; }
  // True once, when the job has ended.
  bool idle_ends_job(pc::Cycles now, bool after_form_feed) {
    if (!open_ || !after_form_feed || now < last_byte_cycles_ + kJobEndIdleCycles) return false;
    open_ = false;
    return true;
  }
  void close() { open_ = false; }

 private:
  bool open_ = false;
  pc::Cycles last_byte_cycles_ = 0;
};

}  // namespace peripherals
