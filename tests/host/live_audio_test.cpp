// The real-time path on a sound card of the test's own, whose clock runs off
// the emulated one, driven for minutes of emulated time in a moment. The
// card plays bursts of a 1 kHz speaker tone, one a second; the captured
// audio shows any gap, skip or repeat, and when each burst left the card.

#include "host/audio/live_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::size_t kBuffer = 256;
constexpr double kPit = static_cast<double>(pc::kPitInputHz);
constexpr pc::Cycles kSecond = pc::kPitInputHz;
// Bursts start on the second and last 0.8 s.
constexpr pc::Cycles kFirstBurst = kSecond / 2;
constexpr pc::Cycles kBurstCycles = kSecond * 8 / 10;
constexpr std::uint32_t kDivisor = 1193;

struct Case {
  const char* name;
  double clock_error;        // the card's clock against the emulated one
  double later_clock_error;  // from halfway on
  int seconds;
  int stall_at_second;  // the card stops for 0.2 s there; -1 never
};

struct Heard {
  std::vector<std::int16_t> audio;
  std::vector<double> leaves;  // emulated time (cycles) each sample left the card
  std::uint64_t dropouts = 0;
  std::uint64_t jumps = 0;
  std::uint64_t underruns = 0;
  std::uint64_t late = 0;
  double latency_min_ms = 0;
  double latency_max_ms = 0;
};

Heard Play(const Case& c) {
  host::LiveAudio live(48000);
  live.start(0);
  Heard h;
  std::size_t next_event = 0;
  const auto event_time = [](std::size_t i) {
    return kFirstBurst + (i / 2) * kSecond + (i % 2) * kBurstCycles;
  };
  const double half = c.seconds * kPit / 2;
  double leave = kPit / 20;
  bool stalled = false;
  std::vector<std::int16_t> buffer(kBuffer);
  while (leave < c.seconds * kPit) {
    if (c.stall_at_second >= 0 && !stalled && leave > c.stall_at_second * kPit) {
      stalled = true;
      leave += kPit / 5;
      live.underrun();
    }
    // The machine has run up to the moment the card asks, a buffer ahead.
    const double rate = 48000.0 * (1.0 + (leave < half ? c.clock_error : c.later_clock_error));
    const double asked = leave - kBuffer * kPit / rate;
    while (static_cast<double>(event_time(next_event)) <= asked) {
      const bool on = next_event % 2 == 0;
      live.speaker_changed(event_time(next_event), pc::SpeakerState{kDivisor, on, on, on});
      ++next_event;
    }
    live.fill(buffer.data(), kBuffer, static_cast<pc::Cycles>(std::llround(leave)));
    for (std::size_t i = 0; i < kBuffer; ++i) {
      h.audio.push_back(buffer[i]);
      h.leaves.push_back(leave + static_cast<double>(i) * kPit / rate);
    }
    leave += kBuffer * kPit / rate;
  }
  h.dropouts = live.dropouts();
  h.jumps = live.jumps();
  h.underruns = live.underruns();
  h.late = live.late_events();
  h.latency_min_ms = live.latency_min_ms();
  h.latency_max_ms = live.latency_max_ms();
  return h;
}

// Latency of each burst: from its emulated start to when its rise left the
// card, in ms.
std::vector<double> BurstLatencies(const Heard& h) {
  std::vector<double> out;
  std::size_t i = 1;
  for (pc::Cycles on = kFirstBurst; i < h.audio.size(); on += kSecond) {
    while (i < h.audio.size() && h.leaves[i] < static_cast<double>(on)) ++i;
    const double until = static_cast<double>(on) + kPit / 25;
    while (i < h.audio.size() && h.leaves[i] < until && h.audio[i] < 8192) ++i;
    if (i >= h.audio.size()) break;
    if (h.leaves[i] >= until) {
      out.push_back(1e9);  // no burst where one belongs
      continue;
    }
    const double a = h.audio[i - 1];
    const double b = h.audio[i];
    const double at = h.leaves[i - 1] + (h.leaves[i] - h.leaves[i - 1]) * (8192 - a) / (b - a);
    out.push_back((at - static_cast<double>(on)) * 1000.0 / kPit);
  }
  return out;
}

// Periods inside the bursts that differ from the one before by a fraction
// of a sample or more: a gap, a skip or a repeat.
int IrregularPeriods(const Heard& h) {
  int irregular = 0;
  double last_crossing = -1;
  double last_period = -1;
  for (std::size_t i = 1; i < h.audio.size(); ++i) {
    // Inside a burst, past its first 0.1 s (the speaker's DC settling) and
    // short of its end.
    const double t = h.leaves[i] - 0.02 * kPit - static_cast<double>(kFirstBurst);
    const double into = std::fmod(t, kPit);
    if (t < 0 || into < 0.1 * kPit || into > 0.75 * kPit) {
      last_crossing = -1;
      last_period = -1;
      continue;
    }
    if (h.audio[i - 1] < 0 && h.audio[i] >= 0) {
      const double a = h.audio[i - 1];
      const double b = h.audio[i];
      const double crossing = static_cast<double>(i - 1) - a / (b - a);
      if (last_crossing >= 0) {
        const double period = crossing - last_crossing;
        if (last_period >= 0 && std::abs(period - last_period) > 0.3) ++irregular;
        last_period = period;
      }
      last_crossing = crossing;
    }
  }
  return irregular;
}

TEST(LiveAudio, ASoundCardClockSlightlyOffIsFollowedWithoutAJump) {
  const Case cases[] = {
      {"0.1 % fast, then 0.1 % slow, ten minutes", 0.001, -0.001, 600, -1},
      {"right, with a stall", 0.0, 0.0, 20, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Heard h = Play(c);
    EXPECT_EQ(h.late, 0u);
    // The stall is heard where it falls, inside a burst; nothing else is.
    if (c.stall_at_second < 0) {
      EXPECT_EQ(IrregularPeriods(h), 0);
    } else {
      EXPECT_GT(IrregularPeriods(h), 0);
    }
    EXPECT_EQ(h.jumps, 0u);
    EXPECT_EQ(h.underruns, c.stall_at_second < 0 ? 0u : 1u);
    EXPECT_EQ(h.dropouts, h.underruns);
    const std::vector<double> latencies = BurstLatencies(h);
    ASSERT_GE(latencies.size(), static_cast<std::size_t>(c.seconds - 1));
    for (std::size_t k = 0; k < latencies.size(); ++k) {
      EXPECT_NEAR(latencies[k], 20.0, 0.5) << "burst " << k;
    }
    EXPECT_NEAR(h.latency_min_ms, 20.0, 1.0);
    EXPECT_NEAR(h.latency_max_ms, 20.0, 1.0);
  }
}

TEST(LiveAudio, AClockFivePercentOffJumpsAndCountsEachJump) {
  const Case cases[] = {
      {"5 % fast", 0.05, 0.05, 20, -1},
      {"5 % slow", -0.05, -0.05, 20, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Heard h = Play(c);
    EXPECT_EQ(h.late, 0u);
    EXPECT_EQ(h.underruns, 0u);
    EXPECT_GT(h.jumps, 0u);
    EXPECT_EQ(h.dropouts, h.jumps);
    for (const double ms : BurstLatencies(h)) EXPECT_NEAR(ms, 20.0, 7.0);
  }
}

}  // namespace
