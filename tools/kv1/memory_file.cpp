#include "memory_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace kv1tool {

std::optional<std::vector<std::uint8_t>> BytesWrittenBy(
    const std::function<bool(const char* file_name)>& write_to) {
  // A pipe, drained as it fills: unlike a file in memory it grows under no
  // file-size limit, which is for the file on disk to meet.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::thread drain([&bytes, from = ends[0]] {
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
  });
  const std::string name = "/proc/self/fd/" + std::to_string(ends[1]);
  const bool written = write_to(name.c_str());
  ::close(ends[1]);
  drain.join();
  ::close(ends[0]);
  if (!written) return std::nullopt;
  return bytes;
}

}  // namespace kv1tool
