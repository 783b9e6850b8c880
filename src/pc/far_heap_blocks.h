#pragma once
// The far heap's blocks: one per image or song element, within a budget so
// that running out of memory can be reproduced.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace pc {

class FarHeap {
 public:
  explicit FarHeap(std::optional<std::uint64_t> budget_bytes) : budget_(budget_bytes) {}
  ~FarHeap();
  FarHeap(const FarHeap&) = delete;
  FarHeap& operator=(const FarHeap&) = delete;

  // Null when the budget cannot hold the block.
  void* allocate(std::size_t bytes);
  void release(void* block);
  std::uint64_t bytes_in_use() const { return in_use_; }
  // What one block of this size costs against the budget: DOS hands out
  // whole 16-byte paragraphs plus one paragraph of block header.
  static std::uint64_t cost_of(std::size_t bytes) { return (bytes + 15) / 16 * 16 + 16; }

 private:
  std::optional<std::uint64_t> budget_;
  std::uint64_t in_use_ = 0;
  std::unordered_map<void*, std::uint64_t> blocks_;
};

}  // namespace pc
