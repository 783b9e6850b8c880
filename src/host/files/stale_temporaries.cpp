/*
 * Finds temporaries left by dead writers and unlinks them. The caller's owner_of maps a file name
 * to a process id, or to nothing for files to leave alone; a probe of that process then decides.
 */
#include "host/files/stale_temporaries.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace host {

std::optional<pid_t> ProcessIdIn(std::string_view digits) {
  // Nine digits hold every process id Linux hands out.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  pid_t pid = 0;
  for (const char c : digits) pid = pid * 10 + (c - '0');
  if (pid <= 0) return std::nullopt;
  return pid;
}

void RemoveStaleTemporaries(
    const std::filesystem::path& folder,
    const std::function<std::optional<pid_t>(std::string_view name)>& owner_of) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::optional<pid_t> owner = owner_of(name);
    if (!owner || *owner == ::getpid()) continue;
    // Signal 0 delivers nothing and only tests the target. EPERM means a living process of another
    // user, so ESRCH alone lets the file go.
    if (::kill(*owner, 0) != 0 && errno == ESRCH) ::unlink(entry.path().c_str());
  }
}

}  // namespace host
