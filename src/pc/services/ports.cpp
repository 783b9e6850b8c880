/*
 * Syncs the machine and runs a bus cycle before each access. Writes are traced before they take
 * effect, so their line precedes events they trigger.
 */
#include "pc/services/ports.h"

#include "pc/machine.h"

namespace pc {

void OutPort(std::uint16_t port, std::uint8_t value) {
  Machine& m = Machine::current();
  m.sync();
  m.bus_cycle();
  m.trace().event("out", port, value);
  m.ports().write(port, value);
}

std::uint8_t InPort(std::uint16_t port) {
  Machine& m = Machine::current();
  m.sync();
  m.bus_cycle();
  return m.ports().read(port);
}

void IoDelay() {
  Machine& m = Machine::current();
  m.sync();
  m.bus_cycle();
}

}  // namespace pc
