/*
 * Opens, starts and finishes the sound of a run. OpenRunSound picks the audio output first,
 * because the MIDI destination is opened on top of it. The RunSound it returns then goes to
 * StartRunSound and, at the end, to FinishRunSound, which hands back the complaints as text.
 */
#include "host/run_sound.h"

#include <cstdio>
#include <exception>

#include "host/audio/alsa_pcm_messages.h"

namespace host {

RunSound OpenRunSound(const SoundChoice& choice, MixedSoundOutput* given, WriteFailures& failures) {
  RunSound sound;
  // The caller keeps ownership of a given output: owned_audio stays null and the choice's audio
  // kind is not looked at.
  if (given != nullptr) {
    sound.audio = given;
  } else if (choice.audio == AudioKind::kFile) {
    try {
      sound.owned_audio = OpenAudioFile(choice.audio_file, failures);
    } catch (const std::exception& e) {
      throw SoundRefused{SoundRefused::Part::kAudio, SettingName(Setting::kAudio), e.what()};
    }
  } else if (choice.audio == AudioKind::kSdl) {
    SilenceAlsaPcmMessages();
    sound.owned_audio = OpenSdlAudio();
    const std::string silent = sound.owned_audio->silent_reason();
    // Unlike an audio file that fails, a missing sound device does not stop the run.
    if (!silent.empty()) {
      std::fprintf(stderr, "kivoplay: no sound device (%s): songs play silently\n", silent.c_str());
    }
  }
  if (sound.owned_audio) sound.audio = sound.owned_audio.get();
  try {
    sound.midi = OpenMidiDestination(choice.midi, sound.audio, failures);
  } catch (const std::exception& e) {
    throw SoundRefused{SoundRefused::Part::kMidi,
                       SettingName(Setting::kMidi) + "=" + choice.midi.text, e.what()};
  }
  return sound;
}

void StartRunSound(const RunSound& sound, pc::Cycles now) {
  if (sound.audio) sound.audio->start(now);
  if (sound.midi.output) sound.midi.output->start(now);
}

std::vector<std::string> FinishRunSound(const RunSound& sound, pc::Cycles end) {
  std::vector<std::string> told;
  // MIDI closes before the audio finishes, since a synth may play into that audio.
  if (sound.midi.output) {
    if (const auto problem = sound.midi.output->close(end)) told.push_back(*problem);
  }
  if (MixedSoundOutput* audio = sound.audio) {
    audio->finish(end);
    // 3 late events and 2 late synth loads are reported as 5.
    const std::uint64_t late =
        audio->late_events() + (sound.midi.synth ? sound.midi.synth->late_loads() : 0);
    if (late > 0 || audio->dropouts() > 0) {
      told.push_back("sound at " + std::to_string(audio->latency_ms()) +
                     " ms latency: " + std::to_string(late) + " events late, " +
                     std::to_string(audio->dropouts()) + " dropouts");
    }
  }
  return told;
}

}  // namespace host
