#pragma once
// `kv1 convert tune.abc TUNE.KV1`: an ABC tune laid out on the player's
// staves and pages. Anything it cannot place is refused with its line and
// column, never changed.

#include <filesystem>

namespace kv1tool {

// Throws ConvertError naming the file, the place and why.
void ImportAbc(const std::filesystem::path& abc, const std::filesystem::path& song,
               const std::filesystem::path& fonts);

}  // namespace kv1tool
