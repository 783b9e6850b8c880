#include "audio_export.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio_gain.h"
#include "host/audio/mixed_sound_output.h"
#include "host/run_sound.h"
#include "host/write_failures.h"
#include "player_session.h"
#include "progress_bar.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

// Sound that goes out once the song starts: what the devices were set to
// before it (the FM instrument) is handed on at time 0, the rest at its time
// after the start. MIDI bytes go to the run's MIDI destination, which
// loads the synthesizer when the MPU-401 is made ready.
class FromSongStart final : public pc::SoundEventSink, public pc::MidiSink {
 public:
  FromSongStart(host::MixedSoundOutput& out, pc::MidiSink* midi) : out_(out), midi_(midi) {}

  void begin(pc::Cycles start) {
    start_ = start;
    started_ = true;
    for (const Early& e : early_) {
      if (e.kind == Early::Kind::kSpeaker) out_.speaker_changed(0, e.speaker);
      if (e.kind == Early::Kind::kOpl) out_.opl_write(0, e.a, e.b);
      if (e.kind == Early::Kind::kMidi && midi_ != nullptr) midi_->midi_byte(0, e.a);
    }
    early_.clear();
  }

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) override {
    if (!started_) {
      early_.push_back({Early::Kind::kSpeaker, state, 0, 0});
      return;
    }
    out_.speaker_changed(since(t), state);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    if (!started_) {
      early_.push_back({Early::Kind::kOpl, {}, reg, value});
      return;
    }
    out_.opl_write(since(t), reg, value);
  }
  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    if (!started_) {
      early_.push_back({Early::Kind::kMidi, {}, byte, 0});
      return;
    }
    if (midi_ != nullptr) midi_->midi_byte(since(t), byte);
  }
  void ready(pc::Cycles t) override {
    if (midi_ != nullptr) midi_->ready(since(t));
  }

 private:
  struct Early {
    enum class Kind { kSpeaker, kOpl, kMidi };
    Kind kind = Kind::kOpl;
    pc::SpeakerState speaker;
    std::uint8_t a = 0;
    std::uint8_t b = 0;
  };
  pc::Cycles since(pc::Cycles t) const { return t > start_ ? t - start_ : 0; }

  host::MixedSoundOutput& out_;
  pc::MidiSink* midi_;
  bool started_ = false;
  pc::Cycles start_ = 0;
  std::vector<Early> early_;
};

// Text written to a stream, kept in memory.
class MemoryReport {
 public:
  MemoryReport() : stream_(open_memstream(&text_, &bytes_)) {}
  ~MemoryReport() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(text_);
  }
  MemoryReport(const MemoryReport&) = delete;
  MemoryReport& operator=(const MemoryReport&) = delete;
  std::FILE* stream() const { return stream_; }
  std::string text() {
    std::fflush(stream_);
    return std::string(text_, bytes_);
  }

 private:
  char* text_ = nullptr;
  std::size_t bytes_ = 0;
  std::FILE* stream_ = nullptr;
};

// What is still heard after the last element: the FM release, a synthesizer's tail.
constexpr pc::Cycles kReleaseCycles = pc::kPitInputHz / 2;

}  // namespace

void WriteAudioFile(const AudioJob& job, const SongTiming& timing) {
  // A write that fails on the way is told here, in the tool's own words.
  MemoryReport report;
  if (report.stream() == nullptr) throw CannotWrite(job.output, "no memory for its report");
  host::WriteFailures failures(report.stream());
  // The recording is made under a temporary name and renamed once whole.
  WholeOutputs output({job.output});
  host::SoundChoice choice;
  choice.audio = host::AudioKind::kFile;
  choice.audio_file = output.temporary(0);
  // The MPU-401's bytes play on the General MIDI synthesizer, mixed in.
  choice.midi.kind = job.device == Device::kMidi ? host::MidiKind::kSynth : host::MidiKind::kNone;
  host::RunSound sound;
  try {
    sound = host::OpenRunSound(choice, nullptr, failures);
  } catch (const host::SoundRefused& refused) {
    if (refused.part == host::SoundRefused::Part::kMidi) {
      throw ConvertError("--device midi: " + refused.reason);
    }
    // "cannot write the audio file TEMPORARY: why", told of the output.
    const std::string named = output.temporary(0).string() + ": ";
    const std::size_t at = refused.reason.find(named);
    throw CannotWrite(job.output, at == std::string::npos
                                      ? refused.reason
                                      : refused.reason.substr(at + named.size()));
  }
  host::MixedSoundOutput* const audio = sound.audio;
  FromSongStart sink(*audio, sound.midi.sink);
  ProgressBar bar(stderr, job.output.filename().string());
  SessionOptions options;
  options.song = job.song;
  options.fonts = job.fonts;
  options.device = static_cast<int>(job.device);
  options.sound = &sink;
  options.midi = &sink;
  options.mpu401 = job.device == Device::kMidi;
  if (job.progress) options.inputs.push_back(&bar);
  PlayerSession session(options);
  host::StartRunSound(sound, 0);
  // The file starts on the tick of the first element, as the MIDI file does.
  sink.begin(session.now() + timing.lead_in);
  bar.run_from(session.now() + timing.lead_in, timing.length);
  session.play();
  bar.done();
  for (const std::string& line : host::FinishRunSound(sound, timing.length + kReleaseCycles)) {
    std::fprintf(stderr, "kv1: %s\n", line.c_str());
  }
  sound = {};
  if (job.gain_db != 0 && !failures.any()) {
    const GainResult gain = ApplyGain(output.temporary(0), job.gain_db, failures);
    if (gain.clipped != 0) {
      std::fprintf(stderr, "kv1: %s: %zu samples clipped at %+g dB\n", job.output.string().c_str(),
                   gain.clipped, job.gain_db);
    }
  }
  if (failures.any()) {
    const std::string told = report.text();
    const std::size_t from = told.find("failed: ");
    const std::string why =
        from == std::string::npos ? told : told.substr(from + 8, told.find(';', from) - from - 8);
    throw CannotWrite(job.output, why);
  }
  output.sync(0);
  output.put_in_place();
}

}  // namespace kv1tool
