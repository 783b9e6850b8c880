#pragma once
// The folder a file lies in, "." for a bare name: where its temporaries go
// and whose rights decide whether it can be written.

#include <filesystem>

namespace host {

inline std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace host
