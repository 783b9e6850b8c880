#pragma once
// The MIDI destination the MIDI setting names, opened at start.

#include <memory>

#include "host/audio/mixed_sound_output.h"
#include "host/midi/midi_output.h"
#include "host/midi/synth_on_demand.h"
#include "host/settings.h"
#include "host/write_failures.h"

namespace host {

struct MidiDestination {
  // A sequencer port or a file, which the run closes at its end.
  std::unique_ptr<MidiOutput> output;
  // The embedded synthesizer, loaded when MIDI is about to play.
  std::unique_ptr<SynthOnDemand> synth;
  // Where the machine sends its MIDI bytes; null: nowhere.
  pc::MidiSink* sink = nullptr;
  bool mpu401_present = true;
};

// The synthesizer plays into audio, beside the speaker and FM. Its soundfont
// is checked here, with or without an audio output, and loaded only when
// MIDI is about to play. Throws std::runtime_error with one
// line when the destination cannot be used. A MIDI file reports its failed
// writes to failures.
MidiDestination OpenMidiDestination(const MidiSetting& setting, MixedSoundOutput* audio,
                                    WriteFailures& failures);

}  // namespace host
