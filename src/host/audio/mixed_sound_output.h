#pragma once
// Where the machine's sound goes, mixed into one stream: a file on the
// virtual clock, or the sound card in real time.

#include <filesystem>
#include <memory>
#include <string>

#include "host/write_failures.h"
#include "pc/host_interfaces.h"
#include "pc/sound_events.h"
#include "peripherals/sound/midi_synth.h"

namespace host {

// The speaker's and the OPL2's events and the MIDI bytes all come here: the
// bytes play on its synthesizer, mixed in, or nowhere without one.
class MixedSoundOutput : public pc::SoundEventSink, public pc::MidiSink {
 public:
  // The synthesizer MIDI bytes play on, mixed with the speaker and FM.
  virtual void set_midi_synth(std::unique_ptr<peripherals::MidiSynth> synth) = 0;
  // The emulated time at which output begins (real time: now).
  virtual void start(pc::Cycles now) = 0;
  // The emulated clock has reached now, whether or not anything sounded.
  virtual void keep_up(pc::Cycles now) { static_cast<void>(now); }
  // Renders everything up to end and closes.
  virtual void finish(pc::Cycles end) = 0;
  // Events that came too late for their own sample (real time only).
  virtual std::uint64_t late_events() const = 0;
  // Times the sound card and the emulated clock drifted apart and the
  // output jumped to catch up: heard as a gap or a skip (real time only).
  virtual std::uint64_t dropouts() const { return 0; }
  // How far behind the emulated clock the sound is heard.
  virtual int latency_ms() const { return 0; }
  // Why nothing will be heard (no sound device); empty when sound plays.
  virtual std::string silent_reason() const { return {}; }
};

// A WAV file, or FLAC when the name ends in .flac. Throws std::runtime_error
// naming the file when it cannot be created; a write that fails later is
// reported to failures.
std::unique_ptr<MixedSoundOutput> OpenAudioFile(const std::filesystem::path& path,
                                                WriteFailures& failures);
// The sound card through SDL; with no audio device it plays nothing.
std::unique_ptr<MixedSoundOutput> OpenSdlAudio();

}  // namespace host
