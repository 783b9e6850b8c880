/*
 * Syncs the machine before each allocation or release, then hands the request to its far heap.
 */
#include "pc/services/far_heap.h"

#include "pc/machine.h"

namespace pc {

void* FarAlloc(std::size_t bytes) {
  Machine& m = Machine::current();
  m.sync();
  return m.far_heap().allocate(bytes);
}

void FarFree(void* block) {
  Machine& m = Machine::current();
  m.sync();
  m.far_heap().release(block);
}

}  // namespace pc
