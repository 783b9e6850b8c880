/*
 * Records each block's cost by address, so release can credit the budget from the pointer alone.
 */
#include "pc/far_heap_blocks.h"

#include <cstdlib>

namespace pc {

FarHeap::~FarHeap() {
  for (auto& [block, cost] : blocks_) std::free(block);
}

void* FarHeap::allocate(std::size_t bytes) {
  const std::uint64_t cost = cost_of(bytes);
  if (budget_ && in_use_ + cost > *budget_) return nullptr;
  // Zero bytes still gets a real block, because malloc(0) may return null, which means failure
  // here.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) return nullptr;
  blocks_.emplace(block, cost);
  in_use_ += cost;
  return block;
}

void FarHeap::release(void* block) {
  const auto it = blocks_.find(block);
  if (it == blocks_.end()) return;
  in_use_ -= it->second;
  std::free(block);
  blocks_.erase(it);
}

}  // namespace pc
