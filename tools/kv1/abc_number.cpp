/*
 * Reads the unsigned numbers written in a tune and tests their form before converting them.
 * DigitsAt is the scanner under both form tests; it moves the caller's index, so reading can go on
 * right after the digits. WholeUpTo and DecimalOf give no value for text they cannot convert,
 * which leaves the refusal and its wording to the caller.
 */
#include "abc_number.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "host/whole_number.h"

namespace kv1tool {
namespace {

// Counts the three dots too: a longer text keeps its first 21 characters.
constexpr std::size_t kLongestQuote = 24;

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string_view DigitsAt(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return text.substr(start, i - start);
}

bool IsDigits(std::string_view text) {
  std::size_t i = 0;
  return !DigitsAt(text, i).empty() && i == text.size();
}

std::optional<long long> WholeUpTo(std::string_view digits, long long most) {
  // Unsigned, so that a sign is no part of it; too many digits fail to parse.
  const auto value = host::WholeNumber<unsigned long long>(digits);
  if (!value || *value > static_cast<unsigned long long>(most)) return std::nullopt;
  return static_cast<long long>(*value);
}

bool IsDecimal(std::string_view text) {
  std::size_t i = 0;
  const bool whole = !DigitsAt(text, i).empty();
  if (i < text.size() && text[i] == '.') ++i;
  const bool fraction = !DigitsAt(text, i).empty();
  if (!whole && !fraction) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (DigitsAt(text, i).empty()) return false;
  }
  return i == text.size();
}

std::optional<double> DecimalOf(std::string_view text) {
  // from_chars alone would also take a minus sign, inf or nan, so the form is tested first; a
  // value out of a double's range comes back as an error below.
  if (!IsDecimal(text)) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Quoted(std::string_view written) {
  if (written.size() <= kLongestQuote) return std::string(written);
  return std::string(written.substr(0, kLongestQuote - 3)) + "...";
}

}  // namespace kv1tool
