#pragma once
// Keys to KeyCommand values.

#include <cstdint>

inline constexpr std::int16_t kCommandFeatures = 230;
inline constexpr std::int16_t kCommandPageUp = 20;
inline constexpr std::int16_t kCommandPageDown = 21;

// second is looked at only when first is 0.
std::int16_t MapKey(std::uint8_t first, std::uint8_t second);
