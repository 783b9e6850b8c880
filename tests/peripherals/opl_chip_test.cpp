// The OPL2 core of the tree, which computes only the operators that can
// sound, against libadplug's core run whole: the same samples for the same
// writes, on register streams that wake, silence and rest every part of
// the chip.

#include "peripherals/sound/opl_chip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <adplug/nukedopl.h>
}

namespace {

struct Write {
  std::size_t at = 0;  // chip sample
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
};

constexpr std::size_t kSecond = peripherals::OplChip::kRateHz;
constexpr int kModulator[] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// The first chip sample where the tree's core and libadplug's differ, or
// samples if none does. The tree's core is run in pieces of varying length
// between writes.
std::size_t FirstDifference(const std::vector<Write>& writes, std::size_t samples,
                            std::uint32_t seed) {
  peripherals::OplChip chip;
  opl3_chip reference;
  OPL3_Reset(&reference, peripherals::OplChip::kRateHz);
  std::mt19937 cut(seed);
  std::vector<float> ours;
  std::size_t w = 0;
  for (std::size_t done = 0; done < samples;) {
    while (w < writes.size() && writes[w].at <= done) {
      chip.write(writes[w].reg, writes[w].value);
      OPL3_WriteReg(&reference, writes[w].reg, writes[w].value);
      ++w;
    }
    std::size_t stop = w < writes.size() ? std::min(writes[w].at, samples) : samples;
    stop = std::min(stop, done + 1 + cut() % 700);
    ours.resize(stop - done);
    chip.generate(ours.data(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      Bit16s frame[2] = {0, 0};
      OPL3_Generate(&reference, frame);
      if (ours[i] != static_cast<float>(frame[0]) / 32768.0f) return done + i;
    }
    done = stop;
  }
  return samples;
}

// The program's instrument on a channel, as the FM start-up loads it.
std::vector<Write> Instrument(int channel) {
  const auto op = static_cast<std::uint8_t>(kModulator[channel]);
  std::vector<Write> w;
  for (int reg = 1; reg <= 0xF5; ++reg) w.push_back({0, static_cast<std::uint8_t>(reg), 0});
  for (const auto& [reg, value] : std::vector<std::pair<int, int>>{{0x20, 0x01},
                                                                   {0x40, 0x10},
                                                                   {0x60, 0xB2},
                                                                   {0x80, 0x77},
                                                                   {0x23, 0x01},
                                                                   {0x43, 0x00},
                                                                   {0x63, 0xB1},
                                                                   {0x83, 0x77}}) {
    w.push_back({0, static_cast<std::uint8_t>(reg + op), static_cast<std::uint8_t>(value)});
  }
  return w;
}

// Notes on one channel with silences between them long enough for the
// release to end and the counters to wrap.
std::vector<Write> Notes(int channel, std::vector<Write> setup, std::size_t* samples) {
  const auto ch = static_cast<std::uint8_t>(channel);
  std::size_t t = kSecond / 2;
  const std::uint8_t notes[][2] = {{0x41, 0x32}, {0x87, 0x36}, {0x20, 0x26}};
  for (const auto& note : notes) {
    setup.push_back({t, static_cast<std::uint8_t>(0xA0 + ch), note[0]});
    setup.push_back({t, static_cast<std::uint8_t>(0xB0 + ch), note[1]});
    t += kSecond / 2;
    setup.push_back({t, static_cast<std::uint8_t>(0xB0 + ch), 0x11});
    t += 2 * kSecond + 1234;
  }
  *samples = t;
  return setup;
}

TEST(OplChip, TheProgramsInstrumentSoundsAsLibadplugsCore) {
  struct Case {
    const char* name;
    int channel;
    std::vector<std::pair<int, int>> extra;
  };
  const Case cases[] = {
      {"channel 0", 0, {}},
      {"channel 4", 4, {}},
      {"channel 7, mixed after the first bank's last carriers", 7, {}},
      {"operators added, not modulated", 0, {{0xC0, 0x01}}},
      {"feedback", 0, {{0xC0, 0x0E}}},
      {"tremolo and vibrato at full depth", 2, {{0x22, 0xC1}, {0x25, 0xC1}, {0xBD, 0xC0}}},
      {"other waveforms", 5, {{0x01, 0x20}, {0xEA, 0x02}, {0xED, 0x03}}},
      {"a sustained envelope", 1, {{0x21, 0x21}, {0x24, 0x21}}},
      {"rhythm mode", 8, {{0xBD, 0x3F}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Write> setup = Instrument(c.channel);
    for (const auto& [reg, value] : c.extra) {
      setup.push_back({0, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value)});
    }
    std::size_t samples = 0;
    const std::vector<Write> writes = Notes(c.channel, setup, &samples);
    EXPECT_EQ(FirstDifference(writes, samples, 1), samples);
  }
}

// Random writes to every register of the OPL2, in bursts with silences
// between them, so that operators start, release to silence and rest, with
// any feedback, waveform, vibrato, tremolo, connection and rhythm.
std::vector<Write> RandomStream(std::uint32_t seed, std::size_t* samples) {
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Write> w;
  std::size_t t = 0;
  const int bursts = 4 + pick(5);
  for (int b = 0; b < bursts; ++b) {
    const int writes = 1 + pick(40);
    for (int i = 0; i < writes; ++i) {
      int reg = 0;
      int value = pick(256);
      const int channel = pick(9);
      const int op = kModulator[channel] + 3 * pick(2);
      switch (pick(10)) {
        case 0:
          reg = 0x20 + op;
          break;
        case 1:
          reg = 0x40 + op;
          break;
        case 2:
          reg = 0x60 + op;
          value |= 0x44;
          break;  // rates that end in time
        case 3:
          reg = 0x80 + op;
          value |= 0x04;
          break;
        case 4:
          reg = 0xE0 + op;
          break;
        case 5:
          reg = 0xA0 + channel;
          break;
        case 6:
          reg = 0xB0 + channel;
          break;
        case 7:
          reg = 0xC0 + channel;
          break;
        case 8:
          // Rhythm mode now and then, otherwise only the depths.
          reg = 0xBD;
          if (pick(4) != 0) value &= 0xC0;
          break;
        default:
          reg = pick(0xF6);
          break;
      }
      w.push_back({t, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value)});
      if (pick(3) == 0) t += static_cast<std::size_t>(pick(200));
    }
    // Keys off, then a silence of up to one and a half seconds.
    if (pick(2) == 0) {
      for (std::uint8_t ch = 0; ch < 9; ++ch) {
        w.push_back({t, static_cast<std::uint8_t>(0xB0 + ch), static_cast<std::uint8_t>(pick(32))});
      }
    }
    t += static_cast<std::size_t>(pick(static_cast<int>(3 * kSecond / 2)));
  }
  *samples = t + kSecond / 4;
  return w;
}

// Silent operators, whose output is only the sign of their phase, stopped,
// started, fed back and modulated every few samples, with a key-on now and
// then: the operators that may be skipped change all the time, often on the
// very sample where an output has just flipped.
std::vector<Write> FlippingStream(std::uint32_t seed, std::size_t* samples) {
  std::mt19937 rng(seed);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Write> w;
  std::size_t t = 0;
  for (int channel = 0; channel < 9; ++channel) {
    for (const int op : {kModulator[channel], kModulator[channel] + 3}) {
      w.push_back({0, static_cast<std::uint8_t>(0x60 + op), 0xFF});  // in and out at once
      w.push_back({0, static_cast<std::uint8_t>(0x80 + op), 0x0F});
    }
  }
  while (t < kSecond / 3) {
    const int channel = pick(9);
    const int op = kModulator[channel] + 3 * pick(2);
    switch (pick(5)) {
      case 0: {
        // Often a frequency so low that an operator of a low multiple stays
        // still while one of a high multiple moves; mostly keyed off.
        const int kind = pick(3);
        const int fnum = kind == 0 ? 0 : kind == 1 ? 1 + pick(3) : pick(1024);
        const int block = kind == 1 ? pick(2) : pick(8);
        const int key = pick(8) == 0 ? 0x20 : 0;
        w.push_back(
            {t, static_cast<std::uint8_t>(0xA0 + channel), static_cast<std::uint8_t>(fnum & 0xFF)});
        w.push_back({t, static_cast<std::uint8_t>(0xB0 + channel),
                     static_cast<std::uint8_t>(key | (block << 2) | (fnum >> 8))});
        break;
      }
      case 1:
        w.push_back(
            {t, static_cast<std::uint8_t>(0xC0 + channel), static_cast<std::uint8_t>(pick(16))});
        break;
      case 2: {
        const int vib = pick(4) == 0 ? 0x40 : 0;
        const int mult = pick(2) == 0 ? 0 : pick(16);
        w.push_back(
            {t, static_cast<std::uint8_t>(0x20 + op), static_cast<std::uint8_t>(vib | mult)});
        break;
      }
      case 3:
        w.push_back({t, static_cast<std::uint8_t>(0xE0 + op), static_cast<std::uint8_t>(pick(4))});
        break;
      default:
        w.push_back({t, 0xBD, static_cast<std::uint8_t>(pick(256) & 0xC0)});
        break;
    }
    t += static_cast<std::size_t>(pick(40));
  }
  *samples = t + 100;
  return w;
}

TEST(OplChip, RandomRegisterStreamsSoundAsLibadplugsCore) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    std::size_t samples = 0;
    const std::vector<Write> writes = RandomStream(seed, &samples);
    EXPECT_EQ(FirstDifference(writes, samples, seed), samples) << "seed " << seed;
  }
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    std::size_t samples = 0;
    const std::vector<Write> writes = FlippingStream(seed, &samples);
    EXPECT_EQ(FirstDifference(writes, samples, seed), samples) << "flipping, seed " << seed;
  }
}

}  // namespace
