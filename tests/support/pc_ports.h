#pragma once
// The interrupt controller's ports and the vectors the time core's tests
// hook, as a PC has them.

#include <cstdint>

namespace testing_support {

inline constexpr std::uint16_t kPicCommand = 0x20;
inline constexpr std::uint16_t kPicMask = 0x21;
inline constexpr std::uint8_t kEndOfInterrupt = 0x20;
inline constexpr std::uint8_t kTimerVector = 0x08;
inline constexpr std::uint8_t kCom2Vector = 0x0B;
inline constexpr std::uint8_t kCom1Vector = 0x0C;
inline constexpr std::uint16_t kCom1 = 0x3F8;
inline constexpr std::uint16_t kCom2 = 0x2F8;

}  // namespace testing_support
