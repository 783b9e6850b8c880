/*
 * Small helpers that trim, cut, split and classify ABC text, each working on its arguments alone.
 */
#include "abc_text.h"

#include <cctype>
#include <numeric>
#include <string_view>

namespace kv1tool {

Fraction Reduced(long long num, long long den) {
  // 6/8 gives 3/4 and 0/8 gives 0/1; both being 0 would divide by zero.
  const long long g = std::gcd(num, den);
  return {num / g, den / g};
}

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Uncommented(const std::string& value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    // An escaped character is stepped over, so \% does not start a comment, and the backslash
    // stays in the value.
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
    } else if (value[i] == '%') {
      return value.substr(0, i);
    }
  }
  return value;
}

std::optional<WrittenFraction> FractionOf(const std::string& v) {
  // Only the first slash splits, and either side may come back empty or without digits, so callers
  // check them.
  const auto slash = v.find('/');
  if (slash == std::string::npos) return std::nullopt;
  return WrittenFraction{Trim(v.substr(0, slash)), Trim(v.substr(slash + 1))};
}

bool IsNoteLetter(char c) {
  return std::string_view("ABCDEFGabcdefg").find(c) != std::string::npos;
}

bool IsDigitChar(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace kv1tool
