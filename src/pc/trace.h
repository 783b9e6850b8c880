#pragma once
// The device-event trace: one line per event, the emulated time in PIT
// cycles first, numbers after the keyword in hex.
//   1843200 out 0x43 0xB6
//   1843200 fm 0xA0 0x41
//   1843200 midi 0x90
//   1843200 lpt 0x1B
//   1843200 vector 0x08

#include <cstdint>
#include <string_view>

#include "pc/clock.h"
#include "pc/host_interfaces.h"

namespace pc {

class Trace {
 public:
  Trace(const Clock& clock, TraceSink* sink) : clock_(clock), sink_(sink) {}
  bool enabled() const { return sink_ != nullptr; }
  void event(std::string_view keyword, unsigned first);
  void event(std::string_view keyword, unsigned first, unsigned second);

 private:
  const Clock& clock_;
  TraceSink* sink_;
};

}  // namespace pc
