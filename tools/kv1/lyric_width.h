#pragma once
// Widths of lyric text in the player's lyric font (font 2 of tessary.fon),
// so that each syllable is placed under its note.

#include <filesystem>
#include <functional>
#include <string_view>

namespace kv1tool {

// Throws ConvertError when the font file cannot be read.
std::function<int(std::string_view)> LyricTextWidth(const std::filesystem::path& fonts);

}  // namespace kv1tool
