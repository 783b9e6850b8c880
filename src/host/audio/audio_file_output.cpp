// The sound rendered from the machine's timestamped events into a WAV or
// FLAC file.

#include <optional>
#include <utility>
#include <vector>

#include "host/audio/mixed_sound_output.h"
#include "host/audio/recording_file.h"
#include "peripherals/sound/audio_mixer.h"
#include "peripherals/sound/machine_sound.h"
#include "peripherals/sound/sample_clock.h"

namespace host {
namespace {

constexpr std::int64_t kBlockSamples = 4096;
// Events of a timer interrupt carry its due time, which can lie a little
// behind the clock when the interrupt is delivered: rendering on the way
// keeps this far behind, so none of them comes too late.
constexpr std::int64_t kSettleSamples = peripherals::kOutputRateHz / 4;

class AudioFileOutput final : public MixedSoundOutput {
 public:
  AudioFileOutput(const std::filesystem::path& path, WriteFailures& failures)
      : sound_(peripherals::kOutputRateHz, peripherals::FmResampling::kOffline),
        file_(path, peripherals::kOutputRateHz, failures) {}
  // Without an explicit finish the last note still gets its release.
  ~AudioFileOutput() override { finish(last_event_ + pc::kPitInputHz / 2); }

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) override {
    sound_.speaker_changed(t, state);
    advance(t);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    sound_.opl_write(t, reg, value);
    advance(t);
  }
  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    sound_.midi_byte(t, byte);
    advance(t);
  }
  void set_midi_synth(std::unique_ptr<peripherals::MidiSynth> synth) override {
    sound_.set_midi_synth(std::move(synth));
  }
  void start(pc::Cycles now) override { static_cast<void>(now); }
  void keep_up(pc::Cycles now) override {
    // What lies well behind the clock can no longer change: into the file
    // with it, so that a run killed outright loses only the last moments.
    const std::int64_t settled = peripherals::SampleAt(now, peripherals::kOutputRateHz) -
                                 sound_.mixer().lookahead_samples() - kSettleSamples;
    if (settled - sound_.mixer().position() >= kBlockSamples) render_to(settled);
  }
  void finish(pc::Cycles end) override {
    if (finished_) return;
    finished_ = true;
    render_to(std::max(peripherals::SampleAt(end, peripherals::kOutputRateHz),
                       peripherals::SampleAt(last_event_, peripherals::kOutputRateHz)));
    file_.close();
  }
  std::uint64_t late_events() const override { return sound_.mixer().late_events(); }

 private:
  void advance(pc::Cycles t) {
    last_event_ = std::max(last_event_, t);
    // Everything before t is known; keep the renderers' lookahead behind it.
    const std::int64_t safe =
        peripherals::SampleAt(t, peripherals::kOutputRateHz) - sound_.mixer().lookahead_samples();
    if (safe - sound_.mixer().position() >= kBlockSamples) render_to(safe);
  }

  void render_to(std::int64_t end) {
    // After a failed write the program goes on; its sound goes nowhere.
    while (!file_.failed() && sound_.mixer().position() < end) {
      const std::int64_t stop = std::min(end, sound_.mixer().position() + kBlockSamples);
      const auto n = static_cast<std::size_t>(stop - sound_.mixer().position());
      mix_.resize(n);
      pcm_.resize(n);
      sound_.mixer().render(stop, mix_.data());
      for (std::size_t i = 0; i < n; ++i) pcm_[i] = peripherals::ToPcm16(mix_[i]);
      file_.write(pcm_.data(), n);
    }
  }

  peripherals::MachineSound sound_;
  RecordingFile file_;
  pc::Cycles last_event_ = 0;
  bool finished_ = false;
  std::vector<float> mix_;
  std::vector<std::int16_t> pcm_;
};

}  // namespace

std::unique_ptr<MixedSoundOutput> OpenAudioFile(const std::filesystem::path& path,
                                                WriteFailures& failures) {
  return std::make_unique<AudioFileOutput>(path, failures);
}

}  // namespace host
