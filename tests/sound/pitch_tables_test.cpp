/*
 * Checks the tables FillPitchTables builds for the speaker and the FM chip, against full or
 * sampled lists and by the octave rule for FM blocks. Each test fills the tables itself, so it can
 * run alone or in any order.
 */
#include "sound/pitch_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(PitchTables, SpeakerDivisorsMatchTheTable) {
  // Twelve entries make an octave and halve the divisor: 22984 at index 1, 11492 at 13, 5746 at
  // 25.
  const std::uint16_t expected[kPitchCount] = {
      0,     22984, 21694, 20477, 19327, 18243, 17219, 16252, 15340, 14479, 13666, 12899,
      12175, 11492, 10847, 10238, 9664,  9121,  8609,  8126,  7670,  7240,  6833,  6450,
      6088,  5746,  5424,  5119,  4832,  4561,  4305,  4063,  3835,  3620,  3417,  3225,
      3044,  2873,  2712,  2560,  2416,  2280,  2152,  2032,  1918,  1810,  1708,  1612,
      1522,  1437,  1356,  1280,  1208,  1140,  1076,  1016,  959,   905,   854};
  FillPitchTables();
  for (int i = 0; i < kPitchCount; ++i) EXPECT_EQ(PitDivisorTable[i], expected[i]) << "index " << i;
}

TEST(PitchTables, FmValuesMatchTheCheckRows) {
  struct Row {
    int index;
    std::uint16_t fnum_low;
    std::uint16_t key_block;
  };
  const Row rows[] = {{0, 0, 0},   {1, 32, 38},  {5, 174, 38},  {6, 107, 41},
                      {12, 2, 42}, {38, 65, 50}, {54, 107, 57}, {58, 202, 57}};
  FillPitchTables();
  for (const Row& r : rows) {
    EXPECT_EQ(FmFnumLowTable[r.index], r.fnum_low) << "index " << r.index;
    EXPECT_EQ(FmKeyBlockTable[r.index], r.key_block) << "index " << r.index;
  }
}

TEST(PitchTables, BlocksRiseOneAnOctaveWithCPlayedInTheBlockBelow) {
  FillPitchTables();
  // The block sits in bits 2 to 4: for 38, 38 >> 2 is 9, and 9 & 7 gives block 1.
  const auto block = [](int i) { return (FmKeyBlockTable[i] >> 2) & 7; };
  const struct {
    int first, last, block;
  } ranges[] = {{1, 5, 1}, {6, 17, 2}, {18, 29, 3}, {30, 41, 4}, {42, 53, 5}, {54, 58, 6}};
  for (const auto& r : ranges) {
    for (int i = r.first; i <= r.last; ++i) EXPECT_EQ(block(i), r.block) << "index " << i;
  }
}

}  // namespace
