// The notes of a sample song, as the MIDI bytes the program sends for them,
// rendered through the embedded synthesizer: how many times faster than real
// time on one core, and how far each message lands from its own sample.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "pc/machine.h"
#include "peripherals/sound/machine_sound.h"
#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/sample_clock.h"
#include "song/song_file.h"
#include "song/song_model.h"

namespace {

constexpr pc::Cycles kTick = 4096;

struct TimedByte {
  pc::Cycles t = 0;
  std::uint8_t byte = 0;
};

// The song's notes and rests one after another, as the engine times them: a
// note sounds its length less one tick and the next follows its note-off.
std::vector<TimedByte> SongBytes(const std::filesystem::path& songs, int* notes) {
  pc::MachineConfig cfg;
  cfg.drives[2] = songs;
  cfg.start_directory = songs;
  pc::MachineHost host;
  host.write_stdout = [](std::string_view) {};
  pc::Machine machine(cfg, host);
  SongHead = nullptr;
  SongScratch = nullptr;
  std::vector<TimedByte> bytes;
  if (SongLoad("MELODY.KV1", kSongLoadPlayMany) != 1) return bytes;
  pc::Cycles t = 10 * kTick + 1111;  // the first note off any block boundary
  *notes = 0;
  for (const SongElement* e = SongHead->next; e != nullptr && e->next != nullptr; e = e->next) {
    const auto ticks = static_cast<pc::Cycles>(std::max<std::int16_t>(e->ticks, 1));
    if (e->glyph >= 50 && e->glyph <= 61) {
      const auto key = static_cast<std::uint8_t>((e->pitch + 31) & 0xFF);
      for (const std::uint8_t b : {std::uint8_t{0x90}, key, std::uint8_t{0x40}}) {
        bytes.push_back({t, b});
      }
      t += (ticks - 1) * kTick;
      for (const std::uint8_t b : {std::uint8_t{0x80}, key, std::uint8_t{0x00}}) {
        bytes.push_back({t, b});
      }
      t += kTick;
      ++*notes;
    } else if (e->glyph >= 62 && e->glyph <= 76) {
      t += ticks * kTick;
    }
  }
  bytes.push_back({t + pc::kPitInputHz, 0xFE});  // a second of release after the end
  SongClear();
  return bytes;
}

void BM_MidiSynthSampleSong(benchmark::State& state) {
  const auto songs = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs";
  int notes = 0;
  const std::vector<TimedByte> bytes = SongBytes(songs, &notes);
  if (bytes.empty()) {
    state.SkipWithError("songs/MELODY.KV1 could not be read");
    return;
  }
  const std::int64_t total = peripherals::SampleAt(bytes.back().t, peripherals::kOutputRateHz);
  std::vector<float> out(1024);
  double wall_seconds = 0;
  std::int64_t worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    peripherals::MachineSound sound(peripherals::kOutputRateHz,
                                    peripherals::FmResampling::kOffline);
    sound.set_midi_synth(std::make_unique<peripherals::MidiSynth>(peripherals::kOutputRateHz,
                                                                  peripherals::kDefaultSoundfont));
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t next = 0;
    while (sound.mixer().position() < total) {
      const std::int64_t end = std::min(total, sound.mixer().position() + 1024);
      const pc::Cycles horizon = peripherals::CyclesAtSample(
          end + sound.mixer().lookahead_samples(), peripherals::kOutputRateHz);
      while (next < bytes.size() && bytes[next].t < horizon) {
        sound.midi_byte(bytes[next].t, bytes[next].byte);
        ++next;
      }
      sound.mixer().render(end, out.data());
      benchmark::DoNotOptimize(out.data());
    }
    wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, sound.midi_synth()->worst_delay_samples());
  }
  const double audio_seconds = static_cast<double>(total) / peripherals::kOutputRateHz;
  state.counters["x_realtime"] =
      audio_seconds * static_cast<double>(state.iterations()) / wall_seconds;
  state.counters["song_seconds"] = audio_seconds;
  state.counters["notes"] = notes;
  state.counters["onset_error_max_samples"] = static_cast<double>(worst);
  state.counters["onset_error_max_ms"] =
      static_cast<double>(worst) * 1000.0 / peripherals::kOutputRateHz;
}

BENCHMARK(BM_MidiSynthSampleSong)->Unit(benchmark::kMillisecond);

}  // namespace
