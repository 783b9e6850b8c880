#pragma once
// The numbers of an ABC tune as written: decimal digits only, no sign or
// spaces, read without overflow so that each is held to its limit before
// any use, and quoted as written when it is refused.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv1tool {

// The run of digits at text[i], i moved past it; empty when there is none.
std::string_view DigitsAt(std::string_view text, std::size_t& i);

bool IsDigits(std::string_view text);

// The value of a run of digits; none when it is more than most.
std::optional<long long> WholeUpTo(std::string_view digits, long long most);

// A count a minute such as 120, 92.5 or 1.2e2; none when the text is no
// such number or lies beyond what a double holds.
std::optional<double> DecimalOf(std::string_view text);
bool IsDecimal(std::string_view text);

// The text for a message, cut short when a line holds a very long number.
std::string Quoted(std::string_view written);

}  // namespace kv1tool
