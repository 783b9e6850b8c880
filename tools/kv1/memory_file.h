#pragma once
// The bytes a writer that takes a file name (cairo, the PNG writer)
// makes, caught in memory: such a write cannot fail for want of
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

}  // namespace kv1tool
