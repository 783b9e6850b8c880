/*
 * Opens what the MIDI setting asks for and returns it with a plain sink pointer, which points at
 * the object the same result owns. Problems with the soundfont are thrown as exceptions.
 */
#include "host/midi/midi_destination.h"

#include <stdexcept>

#include "host/midi/midi_alsa.h"
#include "host/midi/midi_smf.h"
#include "peripherals/sound/midi_synth.h"

namespace host {

MidiDestination OpenMidiDestination(const MidiSetting& setting, MixedSoundOutput* audio,
                                    WriteFailures& failures) {
  MidiDestination d;
  switch (setting.kind) {
    case MidiKind::kNone:
      // Only this kind takes the MPU-401 away.
      d.mpu401_present = false;
      break;
    case MidiKind::kSynth: {
      const std::filesystem::path soundfont =
          setting.soundfont.empty() ? peripherals::kDefaultSoundfont : setting.soundfont;
      // Checked before the audio test, so a bad soundfont is an error even when there is no sound
      // output.
      if (const std::string problem = peripherals::SoundfontProblem(soundfont); !problem.empty()) {
        throw std::runtime_error(problem);
      }
      // Without audio the synth and sink stay unset, but the MPU-401 setting is untouched.
      if (audio == nullptr) break;
      d.synth = std::make_unique<SynthOnDemand>(*audio, soundfont);
      d.sink = d.synth.get();
      break;
    }
    case MidiKind::kAlsa:
      d.output = OpenAlsaPort(setting.alsa_client, setting.alsa_port);
      d.sink = d.output.get();
      break;
    case MidiKind::kSmf:
      d.output = OpenSmfFile(setting.smf_file, failures);
      d.sink = d.output.get();
      break;
  }
  return d;
}

}  // namespace host
