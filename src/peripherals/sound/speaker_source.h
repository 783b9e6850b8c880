#pragma once
// The PC speaker in the mix, through a DC blocker: its wave swings between 0
// and full, not around 0.

#include <cstdint>
#include <vector>

#include "pc/sound_events.h"
#include "peripherals/sound/sound_source.h"
#include "peripherals/sound/speaker_synth.h"

namespace peripherals {

class SpeakerSource final : public SoundSource {
 public:
  explicit SpeakerSource(std::uint32_t rate_hz);

  void change(pc::Cycles t, const pc::SpeakerState& state) { synth_.change(t, state); }

  void add_to_mix(std::int64_t end, float* mix) override;
  int lookahead_samples() const override { return SpeakerSynth::kLookaheadSamples; }
  std::uint64_t late_events() const override { return synth_.late_events(); }

 private:
  SpeakerSynth synth_;
  std::vector<float> wave_;
  double dc_in_ = 0.0;
  double dc_out_ = 0.0;
  double dc_pole_ = 0.0;
};

}  // namespace peripherals
