#pragma once
// One page of a song as a PNG of its own: the screen as it is, or scaled to
// a size asked, as a file manager's thumbnail of the song.

#include <filesystem>
#include <optional>

namespace kv1tool {

// The page's 640 x 480 screen, or with size_px that many pixels wide and
// three quarters of it high, each pixel the mean of the screen's under it.
void WriteOnePagePng(const std::filesystem::path& song, const std::filesystem::path& fonts,
                     const std::filesystem::path& output, int page, std::optional<int> size_px);

}  // namespace kv1tool
