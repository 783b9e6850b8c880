#pragma once
// The small pieces of ABC text every field and music line is read with:
// trimmed words, comments cut off, fractions such as 3/8.

#include <optional>
#include <string>

namespace kv1tool {

struct Fraction {
  long long num = 1;
  long long den = 8;
};

Fraction Reduced(long long num, long long den);

std::string Trim(const std::string& s);
std::string Lower(std::string s);

// A field's value without its comment.
std::string Uncommented(const std::string& value);

struct WrittenFraction {
  std::string num;
  std::string den;
};

// The two sides of a fraction such as 3/8, each trimmed; none without a slash.
std::optional<WrittenFraction> FractionOf(const std::string& v);

bool IsNoteLetter(char c);
bool IsDigitChar(char c);

}  // namespace kv1tool
