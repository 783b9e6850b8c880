#pragma once
// The bytes a writer that takes a file name (libsmf, cairo, the PNG
// writer) makes, caught in memory: such a write cannot fail for want of
// disk, and the file on disk is then written in one place that knows why a
// write fails. The writer must write its file from start to end, as these do.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kv1tool {

// What write_to put in the file it was given the name of; nullopt when it
// returned false.
std::optional<std::vector<std::uint8_t>> BytesWrittenBy(
    const std::function<bool(const char* file_name)>& write_to);

// The same for a writer that reads its file back or seeks in it: a file in
// memory, which the file-size limit bounds (error is then EFBIG).
std::optional<std::vector<std::uint8_t>> BytesWrittenSeekablyBy(
    const std::function<bool(const char* file_name)>& write_to, int& error);

}  // namespace kv1tool
