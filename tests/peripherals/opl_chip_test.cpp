// The OPL2 at rest gives the very samples the core would have made, and the
// notes after a rest sound as they would have without it.

#include "peripherals/sound/opl_chip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Write {
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
};

// The program's instrument, as the FM start-up loads it.
std::vector<Write> Instrument(int channel, std::vector<Write> extra = {}) {
  static constexpr int kModulator[] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
  const auto op = static_cast<std::uint8_t>(kModulator[channel]);
  std::vector<Write> w;
  for (int reg = 1; reg <= 0xF5; ++reg) w.push_back({static_cast<std::uint8_t>(reg), 0});
  const std::uint8_t ch = static_cast<std::uint8_t>(channel);
  for (const Write x : std::vector<Write>{{0x20, 0x01}, {0x40, 0x10}, {0x60, 0xB2}, {0x80, 0x77}}) {
    w.push_back({static_cast<std::uint8_t>(x.reg + op), x.value});
  }
  w.push_back({static_cast<std::uint8_t>(0xA0 + ch), 0x98});
  for (const Write x : std::vector<Write>{{0x23, 0x01}, {0x43, 0x00}, {0x63, 0xB1}, {0x83, 0x77}}) {
    w.push_back({static_cast<std::uint8_t>(x.reg + op), x.value});
  }
  for (const Write x : extra) w.push_back(x);
  return w;
}

// Notes with long silences between them, rendered with the chip resting
// whenever it may, or never.
std::vector<float> Render(const std::vector<Write>& setup, int channel, bool rest,
                          std::size_t* rested) {
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kSecond = peripherals::OplChip::kRateHz;
  peripherals::OplChip chip;
  for (const Write w : setup) chip.write(w.reg, w.value);
  std::vector<float> out;
  const auto run = [&](std::size_t samples) {
    while (samples > 0) {
      const std::size_t n = std::min(kBlock, samples);
      const std::size_t at = out.size();
      out.resize(at + n);
      if (rest && chip.silent()) {
        chip.rest(out.data() + at, n);
        *rested += n;
      } else {
        chip.generate(out.data() + at, n);
      }
      samples -= n;
    }
  };
  const auto ch = static_cast<std::uint8_t>(channel);
  run(kSecond);
  const std::uint8_t notes[][2] = {{0x41, 0x32}, {0x87, 0x36}, {0x20, 0x26}};
  for (const auto& note : notes) {
    chip.write(static_cast<std::uint8_t>(0xA0 + ch), note[0]);
    chip.write(static_cast<std::uint8_t>(0xB0 + ch), note[1]);
    run(kSecond / 2);
    chip.write(static_cast<std::uint8_t>(0xB0 + ch), 0x11);
    // Long enough for the timers and counters to wrap.
    run(3 * kSecond + 1234);
  }
  return out;
}

TEST(OplChip, ARestingChipSoundsExactlyAsOneRunThrough) {
  struct Case {
    const char* name;
    int channel;
    std::vector<Write> extra;
    bool may_rest;
  };
  const Case cases[] = {
      {"the program's instrument", 0, {}, true},
      {"on channel 4", 4, {}, true},
      {"on channel 7", 7, {}, true},
      {"operators added, not modulated", 0, {{0xC0, 0x01}}, true},
      {"a tremolo never rests", 0, {{0x20, 0x81}}, false},
      {"feedback never rests", 0, {{0xC0, 0x0E}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Write> setup = Instrument(c.channel, c.extra);
    std::size_t rested = 0;
    std::size_t never = 0;
    const std::vector<float> full = Render(setup, c.channel, false, &never);
    const std::vector<float> with_rests = Render(setup, c.channel, true, &rested);
    ASSERT_EQ(full.size(), with_rests.size());
    std::size_t first_difference = full.size();
    for (std::size_t i = 0; i < full.size(); ++i) {
      if (full[i] != with_rests[i]) {
        first_difference = i;
        break;
      }
    }
    EXPECT_EQ(first_difference, full.size());
    if (c.may_rest) {
      // Most of the time is silence.
      EXPECT_GT(rested, full.size() / 2);
    } else {
      EXPECT_EQ(rested, 0u);
    }
  }
}

}  // namespace
