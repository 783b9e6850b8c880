#pragma once
// `kv1 info`: what a song holds and how the player takes it.

#include <filesystem>
#include <string>

namespace kv1tool {

// The report, one fact a line. Throws ConvertError for a file that is no
// song.
std::string SongReport(const std::filesystem::path& song, const std::filesystem::path& fonts);

}  // namespace kv1tool
