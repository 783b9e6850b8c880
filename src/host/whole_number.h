#pragma once
// A number that is the whole of a text: no sign it does not allow, no
// leading or trailing characters, and in range of T.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace host {

template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  if (text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace host
