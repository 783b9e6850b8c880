/*
 * Reads and replaces handlers in the machine's vector table, syncing first so that earlier work
 * sees the old handler.
 */
#include "pc/services/interrupts.h"

#include "pc/machine.h"

namespace pc {

InterruptHandler DosGetVector(std::uint8_t number) {
  Machine& m = Machine::current();
  m.sync();
  return m.vector(number);
}

void WriteInterruptVector(std::uint8_t number, InterruptHandler handler) {
  Machine& m = Machine::current();
  m.sync();
  m.set_vector(number, handler);
}

}  // namespace pc
