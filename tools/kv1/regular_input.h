#pragma once
// kv1 reads only regular files: a FIFO would block it for ever, a device or
// a folder has no song in it. The check looks before anything opens.

#include <filesystem>

namespace kv1tool {

// Throws ConvertError "FILE: not a regular file" (or why it cannot be looked at).
void RequireRegularFile(const std::filesystem::path& input);

}  // namespace kv1tool
