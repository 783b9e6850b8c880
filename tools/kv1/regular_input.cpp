/*
 * Asks stat, which follows links and opens nothing, so a link to a regular file passes; a failed
 * look and a wrong kind each throw their own message.
 */
#include "regular_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "player_session.h"

namespace kv1tool {

void RequireRegularFile(const std::filesystem::path& input) {
  struct stat st {};
  if (::stat(input.c_str(), &st) != 0) {
    throw ConvertError(input.string() + ": cannot be read: " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) throw ConvertError(input.string() + ": not a regular file");
}

}  // namespace kv1tool
