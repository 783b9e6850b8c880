#pragma once
// The pages of a song as the player's screen shows them: PNG screenshots,
// one a page, or one PDF with a page for each.

#include <filesystem>

namespace kv1tool {

// The name holds %d where each page's number goes.
void WritePagePngs(const std::filesystem::path& song, const std::filesystem::path& fonts,
                   const std::string& name_pattern);
void WritePagesPdf(const std::filesystem::path& song, const std::filesystem::path& fonts,
                   const std::filesystem::path& output);

}  // namespace kv1tool
