// The mixer sums what its attached sources add, and knows no more of them
// than their lookahead and their late events.

#include "peripherals/sound/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Adds samples given in advance, from where the last call ended.
class FixedSource final : public peripherals::SoundSource {
 public:
  FixedSource(std::vector<float> samples, int lookahead, std::uint64_t late)
      : samples_(std::move(samples)), lookahead_(lookahead), late_(late) {}

  void add_to_mix(std::int64_t end, float* mix) override {
    for (; position_ < end; ++position_) *mix++ += samples_[static_cast<std::size_t>(position_)];
  }
  int lookahead_samples() const override { return lookahead_; }
  std::uint64_t late_events() const override { return late_; }

 private:
  std::vector<float> samples_;
  int lookahead_;
  std::uint64_t late_;
  std::int64_t position_ = 0;
};

TEST(AudioMixer, SumsEveryAttachedSourceBlockAfterBlock) {
  const std::vector<float> a = {0.25f, -0.5f, 0.125f, 0.0f, 1.0f, -1.0f, 0.3f, 0.7f};
  const std::vector<float> b = {0.1f, 0.2f, -0.3f, 0.4f, -0.5f, 0.6f, 0.0f, -0.9f};
  FixedSource first(a, 3, 2);
  FixedSource second(b, 7, 5);
  peripherals::AudioMixer mixer;
  mixer.attach(first);
  mixer.attach(second);
  EXPECT_EQ(mixer.lookahead_samples(), 7);
  EXPECT_EQ(mixer.late_events(), 7u);

  std::vector<float> out(a.size());
  mixer.render(3, out.data());
  mixer.render(3, out.data());  // nothing left before sample 3
  mixer.render(8, out.data() + 3);
  EXPECT_EQ(mixer.position(), 8);
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], a[i] + b[i]) << i;
}

TEST(AudioMixer, TheFirstSourceComesThroughBitForBit) {
  // -0.0f and a denormal too: the mix starts from a silence that changes
  // nothing added to it.
  const std::vector<float> samples = {-0.0f, 1e-40f, -1e-40f, 0.0f, -1.5f};
  FixedSource only(samples, 0, 0);
  peripherals::AudioMixer mixer;
  mixer.attach(only);
  std::vector<float> out(samples.size(), 1.0f);
  mixer.render(static_cast<std::int64_t>(out.size()), out.data());
  EXPECT_EQ(std::memcmp(out.data(), samples.data(), samples.size() * sizeof(float)), 0);
  EXPECT_TRUE(std::signbit(out[0]));
}

}  // namespace
