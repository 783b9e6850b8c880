// The sound card in real time through SDL audio. The machine's thread only
// hands its events over; SDL's audio thread renders them, each buffer a
// fixed latency behind the emulated clock. With no audio device everything
// is dropped.

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "host/audio/live_audio.h"
#include "host/audio/mixed_sound_output.h"
#include "peripherals/sound/sample_clock.h"

namespace host {
namespace {

// One device buffer, about 5 ms: the sound card plays one while the next is
// made, so a buffer leaves one buffer's time after it was asked for.
constexpr int kDeviceBufferSamples = 256;
// What a sound server (PulseAudio, or PipeWire in its place) holds for us:
// 14 ms. SDL's own request, one buffer, runs dry whenever its thread waits
// a few milliseconds for a processor, as it does at normal priority on a
// busy machine. With the 15 ms from an event to its buffer leaving us, an
// event reaches the server's output some 29 ms after its time.
constexpr const char* kServerQueueMs = "14";

// SDL's reason, never empty.
std::string Failure() {
  const char* error = SDL_GetError();
  return error != nullptr && error[0] != '\0' ? error : "none found";
}

class SdlAudioOutput final : public MixedSoundOutput {
 public:
  SdlAudioOutput() {
    // The desktop's way to real-time priority for SDL's audio thread
    // (rtkit, where it runs); without it the server's queue holds up.
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "KivoPlay");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "KivoPlay");
    // libpulse reads it when the stream is made; a user's own value wins.
    ::setenv("PULSE_LATENCY_MSEC", kServerQueueMs, 0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      silent_reason_ = Failure();
      return;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(peripherals::kOutputRateHz);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceBufferSamples;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      silent_reason_ = Failure();
      return;
    }
    rate_hz_ = static_cast<std::uint32_t>(have.freq);
    live_ = std::make_unique<LiveAudio>(rate_hz_);
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && std::string_view(driver) == "pulseaudio") {
      const char* asked_ms = std::getenv("PULSE_LATENCY_MSEC");
      const int queue_ms = asked_ms != nullptr ? std::atoi(asked_ms) : 0;
      const pc::Cycles queue =
          static_cast<pc::Cycles>(std::max(queue_ms, 0)) * pc::kPitInputHz / 1000;
      const pc::Cycles buffer = static_cast<pc::Cycles>(have.samples) * pc::kPitInputHz / rate_hz_;
      slack_ = queue > buffer ? queue - buffer : 0;
    }
  }
  ~SdlAudioOutput() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) override {
    if (live_) live_->speaker_changed(t, state);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    if (live_) live_->opl_write(t, reg, value);
  }
  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    if (live_) live_->midi_byte(t, byte);
  }
  void set_midi_synth(std::unique_ptr<peripherals::MidiSynth> synth) override {
    if (live_) live_->set_midi_synth(std::move(synth));
  }
  void start(pc::Cycles now) override {
    if (!live_) return;
    start_cycles_ = now;
    start_time_ = std::chrono::steady_clock::now();
    live_->start(now);
    SDL_PauseAudioDevice(device_, 0);
  }
  void finish(pc::Cycles end) override {
    static_cast<void>(end);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
  }
  std::uint64_t late_events() const override { return live_ ? live_->late_events() : 0; }
  std::uint64_t dropouts() const override { return live_ ? live_->dropouts() : 0; }
  int latency_ms() const override {
    return live_ ? static_cast<int>(live_->latency_mean_ms() + 0.5) : 0;
  }
  std::string silent_reason() const override { return silent_reason_; }

 private:
  static void Callback(void* self, Uint8* stream, int bytes) {
    static_cast<SdlAudioOutput*>(self)->fill(reinterpret_cast<std::int16_t*>(stream),
                                             static_cast<std::size_t>(bytes) / 2);
  }

  // The emulated time now, on the clock the machine follows.
  pc::Cycles now_cycles() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_time_;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    const auto s = static_cast<pc::Cycles>(ns / 1'000'000'000);
    const auto rest = static_cast<pc::Cycles>(ns % 1'000'000'000);
    return start_cycles_ + s * pc::kPitInputHz + rest * pc::kPitInputHz / 1'000'000'000;
  }

  void fill(std::int16_t* out, std::size_t n) {
    const pc::Cycles now = now_cycles();
    const pc::Cycles buffer = static_cast<pc::Cycles>(n) * pc::kPitInputHz / rate_hz_;
    // A sound server asks for its queue's worth at once, then starts to
    // play: calls that come one right after another before that only fill
    // it with the silence of the start, and the first one after them is
    // the first that plays.
    if (priming_) {
      const bool playing = called_ && now - last_call_ >= buffer / 2;
      called_ = true;
      last_call_ = now;
      if (!playing) {
        std::fill(out, out + n, std::int16_t{0});
        return;
      }
      priming_ = false;
    }
    const pc::Cycles asked = now + buffer;
    pc::Cycles leaves_at = asked;
    if (next_due_ != 0) {
      if (now > next_due_ + slack_) {
        // Asked for later than the last buffer and the server's queue ran
        // out: the card has played nothing for a while.
        live_->underrun();
      } else {
        // A call that comes late but within what the server's queue holds
        // is not heard: the buffer leaves right after the last one.
        leaves_at = std::clamp(next_due_, asked - slack_, asked);
      }
    }
    next_due_ = leaves_at + buffer;
    live_->fill(out, n, leaves_at);
  }

  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<LiveAudio> live_;
  std::string silent_reason_;
  std::uint32_t rate_hz_ = peripherals::kOutputRateHz;
  pc::Cycles start_cycles_ = 0;
  std::chrono::steady_clock::time_point start_time_{};
  bool priming_ = true;
  bool called_ = false;
  pc::Cycles last_call_ = 0;
  // When the last buffer has left.
  pc::Cycles next_due_ = 0;
  // How much later than one buffer's time a call may come without a gap
  // being heard: what a sound server queues beyond the buffer.
  pc::Cycles slack_ = 0;
};

}  // namespace

std::unique_ptr<MixedSoundOutput> OpenSdlAudio() { return std::make_unique<SdlAudioOutput>(); }

}  // namespace host
