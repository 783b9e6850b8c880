#pragma once
// `kv1 info BOOK.abc`: a line a tune, what kv1 convert makes of it.

#include <filesystem>
#include <string>

namespace kv1tool {

// Each tune's X:, title, pages and notes, or why it cannot be converted.
// Throws ConvertError for a file that cannot be read.
std::string AbcBookReport(const std::filesystem::path& abc, const std::filesystem::path& fonts);

}  // namespace kv1tool
