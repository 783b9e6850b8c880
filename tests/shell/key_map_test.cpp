/*
 * Checks MapKey against a table of byte pairs: a zero first byte lets the second choose, so {0,
 * 0x21} gives 230 while {'a', 0x21} gives 0, the result for keys without a command.
 */
#include "shell/key_map.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  std::uint8_t first;
  std::uint8_t second;
  std::int16_t command;
};

TEST(MapKey, GivesTheCommandOfEveryMappedKey) {
  const KeyCase cases[] = {
      {27, 0, 100},   {32, 0, 19},    {124, 0, 17},   {'a', 0x21, 0}, {13, 0, 0},
      {0, 0x21, 230}, {0, 0x3B, 5},   {0, 0x44, 14},  {0, 0x85, 15},  {0, 0x86, 16},
      {0, 0x48, 1},   {0, 0x50, 2},   {0, 0x4B, 3},   {0, 0x4D, 4},   {0, 0x49, 20},
      {0, 0x51, 21},  {0, 0x53, 18},  {0, 0x56, 207}, {0, 0x59, 210}, {0, 0x5E, 220},
      {0, 0x5F, 221}, {0, 0x60, 222}, {0, 0x68, 105}, {0, 0x6C, 109}, {0, 0x6D, 0},
      {0, 0x6E, 111}, {0, 0x74, 223}, {0, 0x1B, 0},   {0, 0x3A, 0},   {0, 0x45, 0},
  };
  for (const KeyCase& c : cases) {
    // The casts to int print the bytes as numbers; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(MapKey(c.first, c.second), c.command)
        << "first " << int(c.first) << " second 0x" << std::hex << int(c.second);
  }
}

}  // namespace
