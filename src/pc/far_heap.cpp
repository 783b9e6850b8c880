/*
 * Charges malloc blocks against an optional budget. FarAlloc and FarFree use the current Machine's
 * heap and sync first, so due interrupts run before the heap changes.
 */
#include "pc/far_heap.h"

#include <cstdlib>

#include "pc/machine.h"

namespace pc {

FarHeap::~FarHeap() {
  for (auto& [block, cost] : blocks_) std::free(block);
}

void* FarHeap::allocate(std::size_t bytes) {
  const std::uint64_t cost = cost_of(bytes);
  if (budget_ && in_use_ + cost > *budget_) return nullptr;
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  blocks_.emplace(block, cost);
  in_use_ += cost;
  return block;
}

void FarHeap::release(void* block) {
  const auto it = blocks_.find(block);
  // Pointers not on record, null included, are ignored, leaving the budget untouched.
  if (it == blocks_.end()) return;
  in_use_ -= it->second;
  std::free(block);
  blocks_.erase(it);
}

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
