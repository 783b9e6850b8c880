// The speaker's band-limited steps land on their own sub-sample time.

#include "peripherals/sound/speaker_synth.h"

#include <gtest/gtest.h>

#include <vector>

#include "peripherals/sound/sample_clock.h"

namespace {

// Where the output first crosses level, between samples.
double Crossing(const std::vector<float>& out, float level) {
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] < level && out[i + 1] >= level) {
      return static_cast<double>(i) + (level - out[i]) / (out[i + 1] - out[i]);
    }
  }
  return -1.0;
}

TEST(SpeakerSynth, StepsAreHalfDoneAtTheirOwnSubSampleTime) {
  // One PIT cycle apart across two output samples, so every fraction of a
  // sample is met.
  for (pc::Cycles t = 120000; t < 120050; ++t) {
    SCOPED_TRACE(t);
    peripherals::SpeakerSynth synth(peripherals::kOutputRateHz);
    // The gate opens with the counter stopped: channel 2 holds its output
    // high, a step from 0 to the full swing of 0.5.
    synth.change(t, pc::SpeakerState{65536, false, false, true});
    std::vector<float> out(
        static_cast<std::size_t>(peripherals::SampleAt(t, peripherals::kOutputRateHz) + 40));
    synth.render(static_cast<std::int64_t>(out.size()), out.data());
    const double expected = static_cast<double>(t) * peripherals::kOutputRateHz / pc::kPitInputHz;
    EXPECT_NEAR(Crossing(out, 0.25f), expected, 0.05);
    EXPECT_NEAR(out.back(), 0.5f, 1e-4f);
  }
}

}  // namespace
