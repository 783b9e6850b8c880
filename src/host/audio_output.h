#pragma once
// Where the machine's sound goes: a file on the virtual clock, or the sound
// card in real time.

#include <filesystem>
#include <memory>

#include "host/write_failures.h"
#include "pc/sound_events.h"

namespace host {

class AudioOutput : public pc::SoundEventSink {
 public:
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
};

// A WAV file, or FLAC when the name ends in .flac. Throws std::runtime_error
// naming the file when it cannot be created; a write that fails later is
// reported to failures.
std::unique_ptr<AudioOutput> OpenAudioFile(const std::filesystem::path& path,
                                           WriteFailures& failures);
// The sound card through SDL; with no audio device it plays nothing.
std::unique_ptr<AudioOutput> OpenSdlAudio();

}  // namespace host
