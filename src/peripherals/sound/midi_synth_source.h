#pragma once
// The General MIDI synthesizer's place in the mix: silent, and its MIDI
// bytes dropped, while no synthesizer is set.

#include <cstdint>
#include <memory>

#include "pc/clock.h"
#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/sound_source.h"

namespace peripherals {

class MidiSynthSource final : public SoundSource {
 public:
  // The synthesizer starts where the mix has come to.
  void set_synth(std::unique_ptr<MidiSynth> synth);
  const MidiSynth* synth() const { return synth_.get(); }

  void midi_byte(pc::Cycles t, std::uint8_t byte) {
    if (synth_) synth_->midi_byte(t, byte);
  }

  void add_to_mix(std::int64_t end, float* mix) override;
  // A message acts from its own sample on, never before it: none needs to be
  // known ahead of the rendered end.
  int lookahead_samples() const override { return 0; }
  std::uint64_t late_events() const override { return synth_ ? synth_->late_events() : 0; }

 private:
  std::unique_ptr<MidiSynth> synth_;
  std::int64_t position_ = 0;
};

}  // namespace peripherals
