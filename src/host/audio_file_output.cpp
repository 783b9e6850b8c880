// The sound rendered on the virtual clock into a WAV or FLAC file.

#include <sndfile.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "host/audio_mixer.h"
#include "host/audio_output.h"
#include "host/sample_clock.h"

namespace host {
namespace {

constexpr std::int64_t kBlockSamples = 4096;

// Each event goes to the mixer before advance moves the rendering on, because rendered samples go
// straight to the file and are not revisited. What the events leave unrendered waits for finish.
class AudioFileOutput final : public AudioOutput {
 public:
  explicit AudioFileOutput(const std::filesystem::path& path) : mixer_(kOutputRateHz) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(kOutputRateHz);
    info.channels = 1;
    // Only these two spellings choose FLAC; a name ending in .Flac gets WAV data.
    const bool flac = path.extension() == ".flac" || path.extension() == ".FLAC";
    info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    file_ = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file_ == nullptr) {
      throw std::runtime_error("cannot write the audio file " + path.string() + ": " +
                               sf_strerror(nullptr));
    }
  }
  // Without an explicit finish the last note still gets its release.
  ~AudioFileOutput() override { finish(last_event_ + pc::kPitInputHz / 2); }

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) override {
    mixer_.speaker_changed(t, state);
    advance(t);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    mixer_.opl_write(t, reg, value);
    advance(t);
  }
  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    mixer_.midi_byte(t, byte);
    advance(t);
  }
  void set_midi_synth(std::unique_ptr<MidiSynth> synth) override {
    mixer_.set_midi_synth(std::move(synth));
  }
  void start(pc::Cycles now) override { static_cast<void>(now); }
  void finish(pc::Cycles end) override {
    // A null file_ marks the output as closed, so the destructor's call does nothing after an
    // explicit finish.
    if (file_ == nullptr) return;
    // An end earlier than the last event does not cut the file short of that event's sample.
    render_to(std::max(SampleAt(end, kOutputRateHz), SampleAt(last_event_, kOutputRateHz)));
    sf_close(file_);
    file_ = nullptr;
  }
  std::uint64_t late_events() const override { return mixer_.late_events(); }

 private:
  void advance(pc::Cycles t) {
    last_event_ = std::max(last_event_, t);
    // Everything before t is known; keep the renderers' lookahead behind it.
    const std::int64_t safe = SampleAt(t, kOutputRateHz) - mixer_.lookahead_samples();
    // Waiting for a full block spares a render per event: with the position at 0, a safe of 4095
    // renders nothing and 4096 renders one block.
    if (safe - mixer_.position() >= kBlockSamples) render_to(safe);
  }

  void render_to(std::int64_t end) {
    // Each pass relies on render moving the mixer's position to stop. From 0 to an end of 10000
    // the passes take 4096, 4096 and 1808 samples; an end already reached writes nothing.
    while (mixer_.position() < end) {
      const std::int64_t stop = std::min(end, mixer_.position() + kBlockSamples);
      const auto n = static_cast<std::size_t>(stop - mixer_.position());
      mix_.resize(n);
      pcm_.resize(n);
      mixer_.render(stop, mix_.data());
      for (std::size_t i = 0; i < n; ++i) pcm_[i] = ToPcm16(mix_[i]);
      sf_write_short(file_, pcm_.data(), static_cast<sf_count_t>(n));
    }
  }

  AudioMixer mixer_;
  SNDFILE* file_ = nullptr;
  // The latest event time seen; an event with an earlier time does not move it back.
  pc::Cycles last_event_ = 0;
  std::vector<float> mix_;
  std::vector<std::int16_t> pcm_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioFile(const std::filesystem::path& path) {
  return std::make_unique<AudioFileOutput>(path);
}

}  // namespace host
