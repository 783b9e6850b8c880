#pragma once
// A file written under a temporary name and renamed once whole carries the
// writer's process id in that name. A run killed outright leaves its
// temporary behind; once that process is gone, the next run that writes the
// same output takes it away.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace host {

// The process id in digits, or nothing when they are none.
std::optional<pid_t> ProcessIdIn(std::string_view digits);

// Removes each file of folder whose name owner_of takes for a temporary of
// the output in hand, when the process it names no longer runs.
void RemoveStaleTemporaries(
    const std::filesystem::path& folder,
    const std::function<std::optional<pid_t>(std::string_view name)>& owner_of);

}  // namespace host
