#pragma once
// Text of a song for the notation formats: its code page 437 bytes as
// UTF-8.

#include <string>

namespace kv1tool {

std::string Utf8FromCp437(const std::string& bytes);

}  // namespace kv1tool
