#include "host/midi/synth_on_demand.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/sample_clock.h"

namespace host {

void SynthOnDemand::ready(pc::Cycles t) {
  static_cast<void>(t);
  if (state_ == State::kWaiting) load();
}

void SynthOnDemand::midi_byte(pc::Cycles t, std::uint8_t byte) {
  if (state_ == State::kWaiting) {
    ++late_loads_;
    load();
  }
  if (state_ == State::kLoaded) audio_.midi_byte(t, byte);
}

void SynthOnDemand::load() {
  try {
    // The synthesizer idles until its first message and its blocks start
    // there, so one made now plays exactly as one made at the start.
    audio_.set_midi_synth(
        std::make_unique<peripherals::MidiSynth>(peripherals::kOutputRateHz, soundfont_));
    state_ = State::kLoaded;
  } catch (const std::exception& e) {
    state_ = State::kFailed;
    std::fprintf(stderr, "kivoplay: %s; MIDI plays silently\n", e.what());
    std::fflush(stderr);
  }
}

}  // namespace host
