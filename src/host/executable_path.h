#pragma once
// Where the running program's file is: the player's own directory, and the
// kv1 tool's, lie beside it.

#include <filesystem>

namespace host {

// The executable's path, from argv0 when the system does not tell it.
std::filesystem::path ExecutablePath(const char* argv0);

}  // namespace host
