#pragma once
// Writing a whole buffer to a file descriptor, through short writes and
// interrupted calls.

#include <cstddef>

namespace host {

struct WriteAllResult {
  std::size_t done = 0;  // bytes written
  int error = 0;         // 0 when all were; ENOSPC when a write took nothing
};

WriteAllResult WriteAll(int fd, const void* data, std::size_t size);

}  // namespace host
