// Speaker and FM rendering speed, as multiples of real time.

#include <benchmark/benchmark.h>

#include <vector>

#include "host/audio_mixer.h"
#include "host/sample_clock.h"

namespace {

constexpr pc::Cycles kTick = 4096;
constexpr int kSeconds = 10;
// A note every 40 ticks across the range, as a song would play them.
constexpr std::uint16_t kDivisors[] = {22984, 9121, 4063, 2712, 1356, 854};
constexpr std::uint8_t kFnumLow[] = {0x20, 0x02, 0x6B, 0x41, 0x87, 0xCA};
constexpr std::uint8_t kKeyBlock[] = {0x26, 0x2A, 0x31, 0x32, 0x36, 0x39};

void Render(benchmark::State& state, bool fm) {
  const std::int64_t total = static_cast<std::int64_t>(host::kOutputRateHz) * kSeconds;
  std::vector<float> out(1024);
  for (auto _ : state) {
    host::AudioMixer mixer(host::kOutputRateHz);
    if (fm) {
      const std::uint8_t instrument[][2] = {{0x20, 0x01}, {0x40, 0x10}, {0x60, 0xB2}, {0x80, 0x77},
                                            {0x23, 0x01}, {0x43, 0x00}, {0x63, 0xB1}, {0x83, 0x77}};
      for (const auto& r : instrument) mixer.opl_write(0, r[0], r[1]);
    }
    pc::Cycles t = kTick;
    int note = 0;
    while (mixer.position() < total) {
      const std::int64_t end = std::min(total, mixer.position() + 1024);
      // Events up to the renderers' lookahead past the block.
      const pc::Cycles horizon =
          host::CyclesAtSample(end + mixer.lookahead_samples(), host::kOutputRateHz);
      while (t < horizon) {
        const int i = note % 6;
        if (fm) {
          mixer.opl_write(t, 0xA0, kFnumLow[i]);
          mixer.opl_write(t + 45, 0xB0, kKeyBlock[i]);
          mixer.opl_write(t + 39 * kTick, 0xB0, 0x11);
        } else {
          mixer.speaker_changed(t, pc::SpeakerState{kDivisors[i], true, true, true});
          mixer.speaker_changed(t + 39 * kTick,
                                pc::SpeakerState{kDivisors[i], false, false, false});
        }
        t += 40 * kTick;
        ++note;
      }
      mixer.render(end, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  // Seconds of audio per second of rendering.
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_SpeakerRender(benchmark::State& state) { Render(state, false); }
void BM_FmRender(benchmark::State& state) { Render(state, true); }

BENCHMARK(BM_SpeakerRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FmRender)->Unit(benchmark::kMillisecond);

}  // namespace
