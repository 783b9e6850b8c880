#include "memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

std::optional<std::vector<std::uint8_t>> BytesWrittenSeekablyBy(
    const std::function<bool(const char* file_name)>& write_to, int& error) {
  error = 0;
  const int fd = memfd_create("kv1-output", MFD_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return std::nullopt;
  }
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  const bool written = write_to(name.c_str());
  struct stat st {};
  std::optional<std::vector<std::uint8_t>> bytes;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (written) {
    bytes.emplace(static_cast<std::size_t>(st.st_size));
    if (::pread(fd, bytes->data(), bytes->size(), 0) != st.st_size) {
      error = EIO;
      bytes.reset();
    }
  } else {
    // A file in memory still counts against the file-size limit.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(st.st_size) >= limit.rlim_cur) {
      error = EFBIG;
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace kv1tool
