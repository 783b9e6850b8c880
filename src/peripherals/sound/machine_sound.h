#pragma once
// The machine's sound: the speaker, the OPL2 and the MIDI synthesizer, each
// a source of one mixer, and the timestamped events that drive them.

#include <cstdint>
#include <memory>
#include <utility>

#include "pc/sound_events.h"
#include "peripherals/sound/audio_mixer.h"
#include "peripherals/sound/fm_source.h"
#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/midi_synth_source.h"
#include "peripherals/sound/speaker_source.h"

namespace peripherals {

class MachineSound {
 public:
  MachineSound(std::uint32_t rate_hz, FmResampling resampling);
  // The mixer points at the sources held here.
  MachineSound(const MachineSound&) = delete;
  MachineSound& operator=(const MachineSound&) = delete;

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) { speaker_.change(t, state); }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) { fm_.write(t, reg, value); }
  // Without a synthesizer MIDI bytes are dropped.
  void midi_byte(pc::Cycles t, std::uint8_t byte) { midi_.midi_byte(t, byte); }
  // The synthesizer starts at the mixer's position.
  void set_midi_synth(std::unique_ptr<MidiSynth> synth) { midi_.set_synth(std::move(synth)); }
  const MidiSynth* midi_synth() const { return midi_.synth(); }

  AudioMixer& mixer() { return mixer_; }
  const AudioMixer& mixer() const { return mixer_; }

 private:
  SpeakerSource speaker_;
  FmSource fm_;
  MidiSynthSource midi_;
  AudioMixer mixer_;
};

}  // namespace peripherals
