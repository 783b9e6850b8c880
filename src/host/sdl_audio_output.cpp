// The sound card in real time through SDL audio. The machine's thread only
// queues events; SDL's audio thread renders them a fixed latency behind the
// emulated clock. With no audio device everything is dropped.

#include <SDL.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "host/audio_mixer.h"
#include "host/audio_output.h"
#include "host/sample_clock.h"

namespace host {
namespace {

// Device buffer and the distance the renderer keeps behind the clock: the
// buffer, the renderers' lookahead (about 22 ms for the resampler) and the
// drift allowed below, with room for a busy machine.
constexpr int kDeviceBufferSamples = 512;
constexpr std::int64_t kLatencySamples = kOutputRateHz * 60 / 1000;
// The sound card's clock and the emulated one drift apart slowly: past this
// the output is pulled back a few samples a callback, which nobody hears.
constexpr std::int64_t kSlewThresholdSamples = kOutputRateHz * 2 / 1000;
constexpr std::int64_t kSlewMaxSamples = 4;
// Past this the device stalled (a busy machine): jump, and count a dropout.
constexpr std::int64_t kDriftLimitSamples = kOutputRateHz * 25 / 1000;
// Catching up after a stall renders at most this much per callback.
constexpr std::int64_t kMaxCatchUpSamples = kOutputRateHz;

// SDL's reason, never empty.
std::string Failure() {
  const char* error = SDL_GetError();
  return error != nullptr && error[0] != '\0' ? error : "none found";
}

class SdlAudioOutput final : public AudioOutput {
 public:
  SdlAudioOutput() : mixer_(kOutputRateHz) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      silent_reason_ = Failure();
      return;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kOutputRateHz);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceBufferSamples;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) silent_reason_ = Failure();
  }
  ~SdlAudioOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) override {
    if (device_ == 0) return;
    const std::lock_guard lock(mutex_);
    if (started_) mixer_.speaker_changed(t, state);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    if (device_ == 0) return;
    const std::lock_guard lock(mutex_);
    // The chip's registers are kept even before output starts.
    mixer_.opl_write(t, reg, value);
  }
  void start(pc::Cycles now) override {
    if (device_ == 0) return;
    {
      const std::lock_guard lock(mutex_);
      started_ = true;
      start_sample_ = SampleAt(now, kOutputRateHz);
      start_time_ = std::chrono::steady_clock::now();
    }
    SDL_PauseAudioDevice(device_, 0);
  }
  void finish(pc::Cycles end) override {
    static_cast<void>(end);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  }
  std::uint64_t late_events() const override {
    const std::lock_guard lock(mutex_);
    return mixer_.late_events();
  }
  std::uint64_t dropouts() const override {
    const std::lock_guard lock(mutex_);
    return dropouts_;
  }
  int latency_ms() const override { return static_cast<int>(kLatencySamples * 1000 / kOutputRateHz); }
  std::string silent_reason() const override { return silent_reason_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    static_cast<SdlAudioOutput*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                             static_cast<std::size_t>(bytes) / 2);
  }

  // The emulated sample the device should be playing now.
  std::int64_t due_sample() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_time_;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    return start_sample_ + us * static_cast<std::int64_t>(kOutputRateHz) / 1000000 -
           kLatencySamples;
  }

  void fill(std::int16_t* out, std::size_t n) {
    const std::lock_guard lock(mutex_);
    const std::int64_t due = due_sample();
    if (!positioned_) {
      // Silence until the clock is a latency past the start.
      if (due < 0) {
        std::fill(out, out + n, std::int16_t{0});
        return;
      }
      positioned_ = true;
      render_discard(due);
    }
    const std::int64_t pos = mixer_.position();
    const std::int64_t drift = due - pos;
    std::size_t filled = 0;
    if (drift > kDriftLimitSamples || drift < -kDriftLimitSamples) ++dropouts_;
    if (drift > kDriftLimitSamples) {
      // Behind the clock: drop the overdue audio.
      render_discard(pos + std::min(drift, kMaxCatchUpSamples));
    } else if (drift < -kDriftLimitSamples) {
      // Ahead of the clock: wait with silence.
      filled = std::min(n, static_cast<std::size_t>(-drift));
      std::fill(out, out + filled, std::int16_t{0});
    } else if (drift > kSlewThresholdSamples) {
      render_discard(pos + std::min(drift - kSlewThresholdSamples, kSlewMaxSamples));
    } else if (drift < -kSlewThresholdSamples) {
      // Hold the last sample a little longer.
      filled = static_cast<std::size_t>(std::min(-drift - kSlewThresholdSamples, kSlewMaxSamples));
      filled = std::min(filled, n);
      std::fill(out, out + filled, last_sample_);
    }
    mix_.resize(n - filled);
    mixer_.render(mixer_.position() + static_cast<std::int64_t>(n - filled), mix_.data());
    for (std::size_t i = filled; i < n; ++i) out[i] = ToPcm16(mix_[i - filled]);
    if (n > 0) last_sample_ = out[n - 1];
  }

  void render_discard(std::int64_t end) {
    scratch_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, end - mixer_.position())));
    mixer_.render(end, scratch_.data());
  }

  mutable std::mutex mutex_;
  AudioMixer mixer_;
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  bool positioned_ = false;
  std::uint64_t dropouts_ = 0;
  std::string silent_reason_;
  std::int16_t last_sample_ = 0;
  std::int64_t start_sample_ = 0;
  std::chrono::steady_clock::time_point start_time_{};
  std::vector<float> mix_;
  std::vector<float> scratch_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlAudio() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace host
