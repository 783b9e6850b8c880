/*
 * Repeats write from where the last one stopped until the buffer is out or an error ends it; done
 * stays exact either way.
 */
#include "host/files/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace host {

WriteAllResult WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  WriteAllResult result;
  while (result.done < size) {
    const ssize_t n = ::write(fd, bytes + result.done, size - result.done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno and could repeat forever.
      result.error = n < 0 ? errno : ENOSPC;
      break;
    }
    result.done += static_cast<std::size_t>(n);
  }
  return result;
}

}  // namespace host
