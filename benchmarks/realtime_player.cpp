// KivoPlay with a sound card that keeps real time: its buffers leave on
// deadlines taken from the monotonic clock, with no drift of their own, so
// what it measures is the player's own latency and underruns. At the end it
// says how the sound went out:
//   real-time sound: latency 20.0 ms (19.9 to 20.1), 0 underruns, 0 jumps,
//   0 events late, card thread SCHED_FIFO
// It takes the program's arguments and settings (KIVOPLAY_AUDIO is ignored).

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/audio/live_audio.h"
#include "host/audio/mixed_sound_output.h"
#include "host/run.h"
#include "peripherals/sound/sample_clock.h"
#include "shell/startup.h"

namespace {

constexpr std::size_t kBufferSamples = 256;
constexpr std::uint32_t kRateHz = peripherals::kOutputRateHz;

class SteadySoundCard final : public host::MixedSoundOutput {
 public:
  ~SteadySoundCard() override { stop(); }

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) override {
    live_.speaker_changed(t, state);
  }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    live_.opl_write(t, reg, value);
  }
  void midi_byte(pc::Cycles t, std::uint8_t byte) override { live_.midi_byte(t, byte); }
  void set_midi_synth(std::unique_ptr<peripherals::MidiSynth> synth) override {
    live_.set_midi_synth(std::move(synth));
  }
  void start(pc::Cycles now) override {
    start_cycles_ = now;
    start_time_ = std::chrono::steady_clock::now();
    live_.start(now);
    running_ = true;
    thread_ = std::thread([this] { play(); });
  }
  void finish(pc::Cycles) override { stop(); }
  std::uint64_t late_events() const override { return live_.late_events(); }
  std::uint64_t dropouts() const override { return live_.dropouts(); }
  int latency_ms() const override { return static_cast<int>(live_.latency_mean_ms() + 0.5); }

  void report() const {
    std::printf(
        "real-time sound: latency %.1f ms (%.1f to %.1f), %llu underruns, %llu jumps, %llu events "
        "late, card thread %s\n",
        live_.latency_mean_ms(), live_.latency_min_ms(), live_.latency_max_ms(),
        static_cast<unsigned long long>(live_.underruns()),
        static_cast<unsigned long long>(live_.jumps()),
        static_cast<unsigned long long>(live_.late_events()), priority_.c_str());
  }

 private:
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }

  pc::Cycles cycles_at(std::chrono::steady_clock::time_point t) const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_time_).count();
    const auto s = static_cast<pc::Cycles>(ns / 1'000'000'000);
    const auto rest = static_cast<pc::Cycles>(ns % 1'000'000'000);
    return start_cycles_ + s * pc::kPitInputHz + rest * pc::kPitInputHz / 1'000'000'000;
  }

  // A sound card's interrupt thread: it runs before anything else, as the
  // system lets it.
  void raise_priority() {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
      priority_ = "SCHED_FIFO";
    } else {
      priority_ = "at normal priority (SCHED_FIFO refused)";
    }
  }

  // The card plays one buffer while the next is made: each is made at the
  // deadline the one before it starts to leave.
  void play() {
    raise_priority();
    std::vector<std::int16_t> buffer(kBufferSamples);
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * kBufferSamples / kRateHz);
    auto anchor = std::chrono::steady_clock::now();
    std::int64_t k = 0;
    while (running_) {
      const auto deadline = anchor + k * period;
      std::this_thread::sleep_until(deadline);
      const auto woke = std::chrono::steady_clock::now();
      if (woke > deadline + period) {
        // The buffer due to leave now was never made: the card ran dry.
        live_.underrun();
        anchor = woke;
        k = 0;
        continue;
      }
      live_.fill(buffer.data(), buffer.size(), cycles_at(deadline + period));
      ++k;
    }
  }

  host::LiveAudio live_{kRateHz};
  pc::Cycles start_cycles_ = 0;
  std::chrono::steady_clock::time_point start_time_{};
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::string priority_ = "not started";
};

}  // namespace

int main(int argc, char** argv) {
  SteadySoundCard card;
  const int status = host::Run(argc, argv, &KivoPlayMain, &card);
  card.finish(0);
  card.report();
  return status;
}
