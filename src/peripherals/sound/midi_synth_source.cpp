/*
 * Forwards rendering to the synthesizer and advances position_ even without one, so that a fresh
 * synthesizer set later starts at the mix's current sample.
 */
#include "peripherals/sound/midi_synth_source.h"

#include <utility>

namespace peripherals {

void MidiSynthSource::set_synth(std::unique_ptr<MidiSynth> synth) {
  synth_ = std::move(synth);
  if (synth_) synth_->skip_to(position_);
}

void MidiSynthSource::add_to_mix(std::int64_t end, float* mix) {
  if (end <= position_) return;
  if (synth_) synth_->render(end, mix);
  position_ = end;
}

}  // namespace peripherals
