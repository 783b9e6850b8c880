#pragma once
// Where a run's sound goes: the audio output and the MIDI destination, opened
// from the settings, started with the machine and finished at its end. The
// player and the kv1 tool make their sound through it alike.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/audio/mixed_sound_output.h"
#include "host/midi/midi_destination.h"
#include "host/settings.h"
#include "host/write_failures.h"
#include "pc/clock.h"

namespace host {

struct SoundChoice {
  AudioKind audio = AudioKind::kNone;
  std::filesystem::path audio_file;  // AudioKind::kFile
  MidiSetting midi;
};

struct RunSound {
  std::unique_ptr<MixedSoundOutput> owned_audio;
  MixedSoundOutput* audio = nullptr;  // null: speaker and FM go nowhere
  MidiDestination midi;
  // Sound the run was to make was lost (a soundfont that would not load):
  // the run ends with a failure status, as after a failed write.
  bool lost() const { return midi.synth && midi.synth->failed(); }
};

// The audio output or the MIDI destination cannot be used.
struct SoundRefused {
  enum class Part { kAudio, kMidi };
  Part part = Part::kAudio;
  std::string setting;  // as given: the variable, with its value where it helps
  std::string reason;
  std::string message() const { return setting + ": " + reason; }
};

// A given output takes the place of the one the choice names. Throws
// SoundRefused.
RunSound OpenRunSound(const SoundChoice& choice, MixedSoundOutput* given, WriteFailures& failures);
void StartRunSound(const RunSound& sound, pc::Cycles now);
// No key is left sounding on a port, the MIDI file is finished and the
// audio rendered up to end. What went wrong or was late, a line each.
std::vector<std::string> FinishRunSound(const RunSound& sound, pc::Cycles end);

}  // namespace host
