/*
 * Follows Linux's /proc link to the running program, or makes argv0 absolute if that fails.
 */
#include "host/executable_path.h"

#include <system_error>

namespace host {

std::filesystem::path ExecutablePath(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return exe;
}

}  // namespace host
