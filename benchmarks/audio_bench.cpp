// Speaker and FM rendering speed, as multiples of real time, and where each
// device's notes start against their emulated time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "peripherals/sound/fixed_ratio_resampler.h"
#include "peripherals/sound/machine_sound.h"
#include "peripherals/sound/opl_chip.h"
#include "peripherals/sound/opl_renderer.h"
#include "peripherals/sound/polyphase_resampler.h"
#include "peripherals/sound/sample_clock.h"
#include "peripherals/sound/sinc_interpolator.h"

namespace {

constexpr pc::Cycles kTick = 4096;
constexpr int kSeconds = 10;
// A note every 40 ticks across the range, as a song would play them.
constexpr std::uint16_t kDivisors[] = {22984, 9121, 4063, 2712, 1356, 854};
constexpr std::uint8_t kFnumLow[] = {0x20, 0x02, 0x6B, 0x41, 0x87, 0xCA};
constexpr std::uint8_t kKeyBlock[] = {0x26, 0x2A, 0x31, 0x32, 0x36, 0x39};

void Render(benchmark::State& state, bool fm) {
  const std::int64_t total = static_cast<std::int64_t>(peripherals::kOutputRateHz) * kSeconds;
  std::vector<float> out(1024);
  for (auto _ : state) {
    peripherals::MachineSound sound(peripherals::kOutputRateHz,
                                    peripherals::FmResampling::kOffline);
    if (fm) {
      const std::uint8_t instrument[][2] = {{0x20, 0x01}, {0x40, 0x10}, {0x60, 0xB2}, {0x80, 0x77},
                                            {0x23, 0x01}, {0x43, 0x00}, {0x63, 0xB1}, {0x83, 0x77}};
      for (const auto& r : instrument) sound.opl_write(0, r[0], r[1]);
    }
    pc::Cycles t = kTick;
    int note = 0;
    while (sound.mixer().position() < total) {
      const std::int64_t end = std::min(total, sound.mixer().position() + 1024);
      // Events up to the renderers' lookahead past the block.
      const pc::Cycles horizon = peripherals::CyclesAtSample(
          end + sound.mixer().lookahead_samples(), peripherals::kOutputRateHz);
      while (t < horizon) {
        const int i = note % 6;
        if (fm) {
          sound.opl_write(t, 0xA0, kFnumLow[i]);
          sound.opl_write(t + 45, 0xB0, kKeyBlock[i]);
          sound.opl_write(t + 39 * kTick, 0xB0, 0x11);
        } else {
          sound.speaker_changed(t, pc::SpeakerState{kDivisors[i], true, true, true});
          sound.speaker_changed(t + 39 * kTick,
                                pc::SpeakerState{kDivisors[i], false, false, false});
        }
        t += 40 * kTick;
        ++note;
      }
      sound.mixer().render(end, out.data());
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

namespace {

// Where |x| first reaches level at or after from, between samples.
double Rise(const std::vector<float>& x, std::size_t from, float level) {
  for (std::size_t i = std::max<std::size_t>(from, 1); i < x.size(); ++i) {
    const float a = std::abs(x[i - 1]);
    const float b = std::abs(x[i]);
    if (a < level && b >= level) return static_cast<double>(i - 1) + (level - a) / (b - a);
  }
  return -1.0;
}

// The speaker's steps at every fraction of a sample: where the output is
// half way up against the step's emulated time, in output samples.
void BM_SpeakerOnsetError(benchmark::State& state) {
  double worst = 0.0;
  double sum = 0.0;
  int count = 0;
  for (auto _ : state) {
    for (pc::Cycles t = 100000; t < 100000 + 500; ++t) {
      peripherals::MachineSound sound(peripherals::kOutputRateHz,
                                      peripherals::FmResampling::kOffline);
      sound.speaker_changed(t, pc::SpeakerState{65536, false, false, true});
      std::vector<float> out(
          static_cast<std::size_t>(peripherals::SampleAt(t, peripherals::kOutputRateHz) + 64));
      sound.mixer().render(static_cast<std::int64_t>(out.size()), out.data());
      const double expected = static_cast<double>(t) * peripherals::kOutputRateHz /
                              static_cast<double>(pc::kPitInputHz);
      const double error = Rise(out, out.size() - 100, 0.25f) - expected;
      worst = std::max(worst, std::abs(error));
      sum += error;
      ++count;
    }
  }
  state.counters["max_error_samples"] = worst;
  state.counters["mean_error_samples"] = sum / count;
}

// FM key-ons at every fraction of a chip sample: when the note rises in the
// output against the write's emulated time, less the chip's own rise (the
// chip run directly, the write on the sample it falls in), in chip samples.
void BM_FmWritePlacementError(benchmark::State& state) {
  constexpr std::uint8_t kInstrument[][2] = {{0x20, 0x01}, {0x40, 0x10}, {0x60, 0xB2},
                                             {0x80, 0x77}, {0xA0, 0x98}, {0x23, 0x01},
                                             {0x43, 0x00}, {0x63, 0xB1}, {0x83, 0x77}};
  constexpr float kLevel = 20.0f / 32768.0f;
  constexpr double kChipRate = peripherals::OplChip::kRateHz;
  constexpr double kPit = static_cast<double>(pc::kPitInputHz);
  double worst = 0.0;
  double sum = 0.0;
  int count = 0;
  for (auto _ : state) {
    for (pc::Cycles t = 120000; t < 120000 + 50; ++t) {
      peripherals::MachineSound sound(peripherals::kOutputRateHz,
                                      peripherals::FmResampling::kOffline);
      peripherals::OplChip chip;
      for (const auto& r : kInstrument) {
        sound.opl_write(0, r[0], r[1]);
        chip.write(r[0], r[1]);
      }
      sound.opl_write(t, 0xA0, 0x41);
      sound.opl_write(t, 0xB0, 0x32);
      const auto at =
          static_cast<std::size_t>(peripherals::SampleAt(t, peripherals::OplChip::kRateHz));
      std::vector<float> direct(at + 400);
      chip.generate(direct.data(), at);
      chip.write(0xA0, 0x41);
      chip.write(0xB0, 0x32);
      chip.generate(direct.data() + at, direct.size() - at);
      std::vector<float> out(
          static_cast<std::size_t>(peripherals::SampleAt(t, peripherals::kOutputRateHz) + 400));
      sound.mixer().render(static_cast<std::int64_t>(out.size()), out.data());
      const double chip_rise = Rise(direct, at, kLevel) - static_cast<double>(at);
      const double heard =
          Rise(out, out.size() - 420, kLevel) * kChipRate / peripherals::kOutputRateHz;
      const double error = heard - static_cast<double>(t) * kChipRate / kPit - chip_rise;
      worst = std::max(worst, std::abs(error));
      sum += error;
      ++count;
    }
  }
  state.counters["max_error_chip_samples"] = worst;
  state.counters["mean_error_chip_samples"] = sum / count;
}

BENCHMARK(BM_SpeakerOnsetError)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FmWritePlacementError)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// FM as the program plays it in menus, waits and rests: a short note every
// two seconds and silence between.
void BM_FmRenderMostlySilence(benchmark::State& state) {
  constexpr int kRenderSeconds = 20;
  const std::int64_t total = static_cast<std::int64_t>(peripherals::kOutputRateHz) * kRenderSeconds;
  std::vector<float> out(1024);
  for (auto _ : state) {
    peripherals::OplRenderer fm(peripherals::kOutputRateHz, peripherals::FmResampling::kOffline);
    const std::uint8_t instrument[][2] = {{0x20, 0x01}, {0x40, 0x10}, {0x60, 0xB2}, {0x80, 0x77},
                                          {0x23, 0x01}, {0x43, 0x00}, {0x63, 0xB1}, {0x83, 0x77}};
    for (const auto& r : instrument) fm.write(0, r[0], r[1]);
    for (int s = 0; s < kRenderSeconds; s += 2) {
      const pc::Cycles t = static_cast<pc::Cycles>(s) * pc::kPitInputHz + kTick;
      fm.write(t, 0xA0, kFnumLow[s % 6]);
      fm.write(t + 45, 0xB0, kKeyBlock[s % 6]);
      fm.write(t + 60 * kTick, 0xB0, 0x11);
    }
    while (fm.position() < total) {
      fm.render(std::min(total, fm.position() + 1024), out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(kRenderSeconds) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FmRenderMostlySilence)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// FM's resampling from the chip's 49,716 Hz to 48,000 Hz: 0, each output
// sample by SincInterpolator::at() on its own; 1, a block at a time as live
// sound does it (the same samples either way); 2, the short polyphase filter
// renders to files use.
void BM_FmResample(benchmark::State& state) {
  const auto way = state.range(0);
  constexpr std::uint32_t kChip = peripherals::OplChip::kRateHz;
  const peripherals::SincInterpolator filter(22000.0 / kChip, 32, 80.0);
  const peripherals::FixedRatioResampler resampler(filter, kChip, peripherals::kOutputRateHz);
  const peripherals::PolyphaseResampler offline(kChip, peripherals::kOutputRateHz);
  std::vector<float> in(2 * kChip);
  for (std::size_t i = 0; i < in.size(); ++i) {
    in[i] = static_cast<float>(static_cast<int>(i * 7919 % 65536) - 32768) / 32768.0f;
  }
  constexpr std::int64_t kFirst = 100;
  constexpr std::size_t kOutputs = peripherals::kOutputRateHz;
  std::vector<float> out(kOutputs);
  for (auto _ : state) {
    if (way != 0) {
      for (std::size_t at = 0; at < kOutputs; at += 4096) {
        const std::size_t n = std::min<std::size_t>(4096, kOutputs - at);
        const std::int64_t first = kFirst + static_cast<std::int64_t>(at);
        if (way == 1) {
          resampler.render(in.data(), 0, first, n, out.data() + at);
        } else {
          offline.render(in.data(), 0, first, n, out.data() + at);
        }
      }
    } else {
      for (std::size_t i = 0; i < kOutputs; ++i) {
        const std::int64_t m = kFirst + static_cast<std::int64_t>(i);
        out[i] = filter.at(in.data() + m * kChip / peripherals::kOutputRateHz,
                           static_cast<double>(m * kChip % peripherals::kOutputRateHz) /
                               peripherals::kOutputRateHz);
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kOutputs));
}

BENCHMARK(BM_FmResample)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
