#include "score_text.h"

#include <array>

#include "host/video/cp437.h"

namespace kv1tool {
namespace {

// The one character each byte from 128 up stands for, found from the
// code page's own table the other way round.
const std::array<char32_t, 128>& UpperHalf() {
  static const std::array<char32_t, 128> table = [] {
    std::array<char32_t, 128> t{};
    for (char32_t c = 0x80; c < 0x2600; ++c) {
      const auto byte = host::Cp437FromUnicode(c);
      if (byte && *byte >= 0x80 && t[*byte - 0x80] == 0) t[*byte - 0x80] = c;
    }
    for (char32_t& c : t) {
      if (c == 0) c = U'?';
    }
    return t;
  }();
  return table;
}

void PutUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Utf8FromCp437(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20) continue;  // control codes draw nothing a score can hold
    PutUtf8(out, b < 0x80 ? static_cast<char32_t>(b) : UpperHalf()[b - 0x80]);
  }
  return out;
}

}  // namespace kv1tool
