#pragma once
// Characters of code page 437, the PC's own, from the Unicode text a window
// system types.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

// The code page 437 byte of a printable character (32 to 126 and 128 to
// 255), nullopt for a control character or one the code page lacks.
std::optional<std::uint8_t> Cp437FromUnicode(char32_t c);

// UTF-8 text as code page 437 bytes; characters the code page lacks and
// malformed bytes are dropped.
std::vector<std::uint8_t> Cp437FromUtf8(std::string_view utf8);

}  // namespace host
