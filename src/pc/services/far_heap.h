#pragma once
// The far heap as the program reaches it: farmalloc and farfree.

#include <cstddef>

namespace pc {

// Null when the heap cannot hold the block.
void* FarAlloc(std::size_t bytes);
void FarFree(void* block);

}  // namespace pc
