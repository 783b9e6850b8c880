// Soak: PLAY MANY over the sample songs for 1,000 plays on the virtual
// clock, the whole program running as a user starts it, on the FM
// synthesizer. Reports memory (the C++ heap, the far heap, the resident
// set) as the third play starts, when both songs have been loaded once, and
// as the play after the last one starts, the same song loaded again: flat
// means no growth. Reports how far the last note of the last play stands
// from the time the songs' stored lengths give it: none means no time is
// gained or lost anywhere in a thousand plays.
//
//   build/benchmarks/kivoplay_soak [--benchmark_counters_tabular=true]

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/input/key_script.h"
#include "pc/machine.h"
#include "pc/services/far_heap.h"
#include "shell/startup.h"
#include "song/song_model.h"

namespace {

constexpr int kPlays = 1000;
constexpr std::int64_t kFinishTicks = 900;

// PLAY MANY with both sample songs ticked; the script then waits for good
// and the soak itself ends the run.
constexpr const char* kSetUp =
    "key space\nwait 2\nkey space\nwait 1\nkey alt-f down down down enter\nwait 1\n"
    "key space down space enter\nwait 4294967295\n";

bool IsNote(const SongElement* e) { return e->glyph >= 50 && e->glyph <= 61; }
bool IsRest(const SongElement* e) { return e->glyph >= 62 && e->glyph <= 76; }
std::int64_t Counted(std::uint16_t countdown) {
  const auto signed_ticks = static_cast<std::int16_t>(countdown);
  return signed_ticks > 0 ? signed_ticks : 0;
}

// A play as the songs' stored lengths time it, on the FM synthesizer: when
// each note starts, in ticks after the first, and how long the whole play
// lasts with the pause after it.
struct PlayTiming {
  std::vector<std::int64_t> note_ons;
  std::int64_t length_ticks = 0;
};

PlayTiming TimeSong(const SongElement* head) {
  PlayTiming timing;
  std::int64_t now = 0;
  const auto note = [&](std::int16_t ticks) {
    timing.note_ons.push_back(now);
    now += Counted(static_cast<std::uint16_t>(ticks - 1));
  };
  for (const SongElement* e = head; e->next != nullptr; e = e->next) {
    if (IsNote(e) && e->group == 1) {
      std::int16_t sum = e->ticks;
      const SongElement* t = e;
      while (t->next != nullptr) {
        t = t->next;
        if (!IsNote(t)) continue;
        if (t->group == 1 || t->group == 2) sum = static_cast<std::int16_t>(sum + t->ticks);
        if (t->group == 2) e = t;
        if (t->group != 1) break;
      }
      if (t->group == 3) {
        note(sum);
        note(sum);
        e = t;
        while (e->next != nullptr) {
          e = e->next;
          if (IsNote(e)) break;
        }
        if (e->next == nullptr) break;
      }
      note(sum);
    } else if (IsNote(e)) {
      note(e->ticks);
    } else if (IsRest(e)) {
      now += Counted(static_cast<std::uint16_t>(e->ticks));
    }
  }
  timing.length_ticks = now + kFinishTicks;
  return timing;
}

struct Memory {
  std::uint64_t heap_bytes = 0;
  std::uint64_t far_heap_bytes = 0;
  std::uint64_t rss_bytes = 0;
};

Memory MemoryNow() {
  Memory m;
  m.heap_bytes = mallinfo2().uordblks;
  if (pc::Machine::has_current())
    m.far_heap_bytes = pc::Machine::current().far_heap().bytes_in_use();
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  std::uint64_t resident = 0;
  statm >> pages >> resident;
  m.rss_bytes = resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  return m;
}

// Watches the run: a play begins when the song chooser has loaded the next
// song (the two songs take turns), a note when the FM channel's frequency is
// written. After the last play it takes Ctrl-Break, the program's own way
// out.
class Soak final : public pc::InputSource, public pc::SoundEventSink {
 public:
  // What is kept per play is set aside now, so it does not count as growth.
  Soak() {
    plays_.reserve(kPlays + 1);
    play_first_note_.reserve(kPlays + 1);
  }

  void poll(pc::InputContext& ctx, bool) override {
    if (SongHead == nullptr || loaded_ == SongPath) return;
    loaded_ = SongPath;
    ++plays_begun_;
    if (plays_begun_ == 3) start = MemoryNow();
    if (plays_begun_ == kPlays + 1) {
      end = MemoryNow();
      ctx.press_break();
      return;
    }
    auto [it, fresh] = timings_.try_emplace(loaded_);
    if (fresh) it->second = TimeSong(SongHead);
    plays_.push_back(&it->second);
    play_first_note_.push_back(std::nullopt);
  }
  std::optional<pc::Cycles> next_due(const pc::InputContext&) const override {
    return std::nullopt;
  }

  void speaker_changed(pc::Cycles, const pc::SpeakerState&) override {}
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t) override {
    if (reg != 0xA0 || plays_.empty() || plays_begun_ > kPlays) return;
    if (!play_first_note_.back()) play_first_note_.back() = t;
    last_note_ = t;
    ++notes_;
  }

  // The last note against its time from the stored lengths. The first play
  // starts when a key happened to be read; the second starts on a tick as
  // all later ones do, and is the reference.
  double drift_cycles() const {
    if (plays_.size() < 3 || !play_first_note_[1]) return 0.0;
    std::int64_t ticks = 0;
    for (std::size_t p = 1; p + 1 < plays_.size(); ++p) ticks += plays_[p]->length_ticks;
    ticks += plays_.back()->note_ons.back();
    const auto expected =
        static_cast<double>(*play_first_note_[1]) +
        static_cast<double>(ticks * static_cast<std::int64_t>(pc::kFastTickCycles));
    return static_cast<double>(last_note_) - expected;
  }
  int plays() const { return static_cast<int>(plays_.size()); }
  std::uint64_t notes() const { return notes_; }
  std::uint64_t expected_notes() const {
    std::uint64_t n = 0;
    for (const PlayTiming* p : plays_) n += p->note_ons.size();
    return n;
  }
  pc::Cycles last_note() const { return last_note_; }

  Memory start;
  Memory end;

 private:
  std::string loaded_;
  int plays_begun_ = 0;
  std::map<std::string, PlayTiming> timings_;
  std::vector<const PlayTiming*> plays_;
  std::vector<std::optional<pc::Cycles>> play_first_note_;
  pc::Cycles last_note_ = 0;
  std::uint64_t notes_ = 0;
};

void BM_PlayManySoak(benchmark::State& state) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kivoplay_soak_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path source = KIVOPLAY_SOURCE_DIR;
  const std::filesystem::path build = KIVOPLAY_BUILD_DIR;
  for (const char* song : {"MELODY.KV1", "RAINSONG.KV1"}) {
    std::filesystem::copy_file(source / "songs" / song, dir / song,
                               std::filesystem::copy_options::overwrite_existing);
  }
  std::filesystem::copy_file(build / "tessary.fon", dir / "tessary.fon",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(dir / "sounder.txt") << "2";

  std::istringstream keys(kSetUp);
  auto parsed = host::ParseKeyScript(keys, "soak");
  host::KeyScript script(std::move(std::get<std::vector<host::ScriptCommand>>(parsed)));
  Soak soak;
  pc::MachineConfig config;
  config.clock = pc::ClockMode::kVirtual;
  config.program_path = dir / "kivoplay";
  config.start_directory = dir;
  pc::MachineHost host;
  host.sound = &soak;
  host.inputs = {&script, &soak};
  host.write_stdout = [](std::string_view) {};

  double emulated_seconds = 0.0;
  for (auto _ : state) {
    pc::Machine machine(config, host);
    std::string program = machine.dos_program_path();
    char* argv[] = {program.data(), nullptr};
    try {
      KivoPlayMain(1, argv);
    } catch (const pc::ProcessExit&) {
    }
    emulated_seconds = static_cast<double>(machine.now()) / static_cast<double>(pc::kPitInputHz);
  }
  std::filesystem::remove_all(dir);

  if (soak.plays() != kPlays) {
    state.SkipWithError(("only " + std::to_string(soak.plays()) + " plays").c_str());
    return;
  }
  state.counters["plays"] = soak.plays();
  state.counters["notes"] = static_cast<double>(soak.notes());
  state.counters["notes_expected"] = static_cast<double>(soak.expected_notes());
  state.counters["emulated_h"] = emulated_seconds / 3600.0;
  state.counters["heap_start_KiB"] = static_cast<double>(soak.start.heap_bytes) / 1024.0;
  state.counters["heap_end_KiB"] = static_cast<double>(soak.end.heap_bytes) / 1024.0;
  state.counters["far_start_KiB"] = static_cast<double>(soak.start.far_heap_bytes) / 1024.0;
  state.counters["far_end_KiB"] = static_cast<double>(soak.end.far_heap_bytes) / 1024.0;
  state.counters["rss_start_MiB"] = static_cast<double>(soak.start.rss_bytes) / 1048576.0;
  state.counters["rss_end_MiB"] = static_cast<double>(soak.end.rss_bytes) / 1048576.0;
  state.counters["drift_ticks"] = soak.drift_cycles() / static_cast<double>(pc::kFastTickCycles);
  state.counters["drift_ms"] = soak.drift_cycles() * 1e3 / static_cast<double>(pc::kPitInputHz);
}
BENCHMARK(BM_PlayManySoak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
