/*
 * Carries the flag and halt instructions to the current machine, calling sync() after a change
 * that may enable interrupts.
 */
#include "pc/services/cpu.h"

#include "pc/machine.h"

namespace pc {

std::uint16_t ReadFlags() {
  Machine& m = Machine::current();
  m.sync();
  return m.cpu().read();
}

void WriteFlags(std::uint16_t flags) {
  Machine& m = Machine::current();
  // The flags go in before sync(), so interrupts falling due are handled under the new state.
  m.cpu().write(flags);
  m.sync();
}

void DisableInterrupts() { Machine::current().cpu().set_interrupts_enabled(false); }

void EnableInterrupts() {
  Machine& m = Machine::current();
  m.cpu().set_interrupts_enabled(true);
  m.sync();
}

void Halt() { Machine::current().halt(); }

}  // namespace pc
