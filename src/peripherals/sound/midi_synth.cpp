#include "peripherals/sound/midi_synth.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "peripherals/sound/sample_clock.h"

namespace peripherals {
namespace {

// At this gain a piano key at the program's velocity peaks at 0.10 to 0.13,
// as an FM note does (0.125); the speaker's square wave swings 0.25 either
// way. Several keys together still leave room below full scale.
constexpr double kGain = 2.0;
constexpr std::size_t kChunkSamples = 2048;

// FluidSynth's log goes to the process's standard error and output, which
// here are the program's; its last error is kept for our own one line.
std::mutex g_log_mutex;
std::string g_last_error;

void KeepLog(int level, const char* message, void*) {
  if (level > FLUID_ERR || message == nullptr) return;
  const std::lock_guard lock(g_log_mutex);
  g_last_error = message;
}

// GLib's log, which libinstpatch writes to when FluidSynth hands it a font
// its own loader refused: our one line says what went wrong.
void DropGlibLog(const char*, int, const char*, void*) {}

void QuietLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, &KeepLog, nullptr);
    }
    using GlibLogFunction = void (*)(const char*, int, const char*, void*);
    using SetDefaultHandler = GlibLogFunction (*)(GlibLogFunction, void*);
    if (void* f = dlsym(RTLD_DEFAULT, "g_log_set_default_handler")) {
      reinterpret_cast<SetDefaultHandler>(f)(&DropGlibLog, nullptr);
    }
  });
}

std::string TakeLastError() {
  const std::lock_guard lock(g_log_mutex);
  std::string e;
  e.swap(g_last_error);
  return e;
}

// FluidSynth loads a font's samples in an OpenMP parallel region, whose idle
// workers then spin on every core for a while after it. A team of one, set
// for this thread, loads without them. The library may be built without
// OpenMP: then there is nothing to set.
void LoadOnThisThread() {
  using SetThreads = void (*)(int);
  if (void* f = dlsym(RTLD_DEFAULT, "omp_set_num_threads")) {
    reinterpret_cast<SetThreads>(f)(1);
  }
}

}  // namespace

struct MidiSynth::Engine {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Engine() {
    if (synth != nullptr) delete_fluid_synth(synth);
    if (settings != nullptr) delete_fluid_settings(settings);
  }
};

namespace {

std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsChunkId(const unsigned char* p) {
  return std::all_of(p, p + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

// The RIFF form of a soundfont: "RIFF", its size, "sfbk", then the lists
// INFO, sdta and pdta. Only chunk headers are read, so a font of any size
// is checked at once and FluidSynth, whose own check logs through GLib,
// is not called.
std::string FormProblem(std::FILE* f, std::uint64_t file_bytes) {
  unsigned char head[12] = {};
  if (std::fread(head, 1, sizeof head, f) != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "sfbk", 4) != 0) {
    return "it is not a RIFF sfbk form";
  }
  if (std::uint64_t{Le32(head + 4)} + 8 != file_bytes) {
    return "its RIFF size says " + std::to_string(std::uint64_t{Le32(head + 4)} + 8) +
           " bytes, the file has " + std::to_string(file_bytes);
  }
  bool info = false, sdta = false, pdta = false;
  std::uint64_t at = 12;
  while (at + 8 <= file_bytes) {
    unsigned char chunk[12] = {};
    const std::size_t got =
        std::fseek(f, static_cast<long>(at), SEEK_SET) == 0 ? std::fread(chunk, 1, 12, f) : 0;
    if (got < 8 || !IsChunkId(chunk)) return "a chunk at byte " + std::to_string(at) + " is broken";
    const std::uint64_t end = at + 8 + Le32(chunk + 4);
    if (end > file_bytes) {
      return "its chunk at byte " + std::to_string(at) + " runs past the end of the file";
    }
    if (std::memcmp(chunk, "LIST", 4) == 0 && got == 12) {
      info = info || std::memcmp(chunk + 8, "INFO", 4) == 0;
      sdta = sdta || std::memcmp(chunk + 8, "sdta", 4) == 0;
      pdta = pdta || std::memcmp(chunk + 8, "pdta", 4) == 0;
    }
    // RIFF pads odd chunks to even, but fonts written without the pad byte
    // are common and FluidSynth reads them: take whichever start holds an id.
    at = end;
    if ((end & 1) != 0 && end + 1 + 4 <= file_bytes) {
      unsigned char id[4] = {};
      if (std::fseek(f, static_cast<long>(end), SEEK_SET) != 0 || std::fread(id, 1, 4, f) != 4 ||
          !IsChunkId(id)) {
        at = end + 1;
      }
    }
  }
  if (!info || !sdta || !pdta) {
    return std::string("it has no ") + (!info ? "INFO" : !sdta ? "sdta" : "pdta") + " list";
  }
  return {};
}

}  // namespace

std::string SoundfontProblem(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    return "the soundfont " + path.string() + " does not exist" +
           (path == kDefaultSoundfont ? " (Debian package timgm6mb-soundfont)" : "");
  }
  const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
  if (!std::filesystem::is_regular_file(path, ec) || ec) {
    return path.string() + " is not a soundfont: it is not a file";
  }
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    return "the soundfont " + path.string() + " cannot be read: " + std::strerror(errno);
  }
  const std::string problem = FormProblem(f, bytes);
  std::fclose(f);
  return problem.empty() ? problem : path.string() + " is not a soundfont: " + problem;
}

MidiSynth::MidiSynth(std::uint32_t rate_hz, const std::filesystem::path& soundfont)
    : rate_hz_(rate_hz), engine_(std::make_unique<Engine>()) {
  if (const std::string problem = SoundfontProblem(soundfont); !problem.empty()) {
    throw std::runtime_error(problem);
  }
  QuietLog();
  LoadOnThisThread();
  engine_->settings = new_fluid_settings();
  if (engine_->settings == nullptr) throw std::runtime_error("FluidSynth cannot start");
  fluid_settings_setnum(engine_->settings, "synth.sample-rate", static_cast<double>(rate_hz));
  fluid_settings_setnum(engine_->settings, "synth.gain", kGain);
  // One thread: rendering stays on the caller's, in step with the clock.
  fluid_settings_setint(engine_->settings, "synth.cpu-cores", 1);
  engine_->synth = new_fluid_synth(engine_->settings);
  if (engine_->synth == nullptr) throw std::runtime_error("FluidSynth cannot start");
  TakeLastError();
  if (fluid_synth_sfload(engine_->synth, soundfont.c_str(), 1) == FLUID_FAILED) {
    const std::string why = TakeLastError();
    throw std::runtime_error("the soundfont " + soundfont.string() + " cannot be loaded" +
                             (why.empty() ? "" : ": " + why));
  }
  left_.resize(kChunkSamples);
  right_.resize(kChunkSamples);
}

MidiSynth::~MidiSynth() = default;

void MidiSynth::midi_byte(pc::Cycles t, std::uint8_t byte) {
  std::optional<MidiMessage> message = parser_.feed(byte);
  if (!message) return;
  std::int64_t sample = NearestSample(t, rate_hz_);
  if (!pending_.empty()) sample = std::max(sample, pending_.back().sample);
  if (sample < position_) {
    ++late_events_;
    sample = position_;
  }
  pending_.push_back(Pending{sample, std::move(*message)});
}

void MidiSynth::render(std::int64_t end, float* out) {
  while (position_ < end) {
    while (!pending_.empty() && pending_.front().sample <= position_) {
      apply(pending_.front());
      pending_.pop_front();
    }
    std::int64_t stop = end;
    if (!pending_.empty()) stop = std::min(stop, pending_.front().sample);
    if (!idle_) run(stop - position_, out);
    out += stop - position_;
    position_ = stop;
  }
}

void MidiSynth::run(std::int64_t n, float* out) {
  while (n > 0) {
    const auto chunk = static_cast<int>(std::min<std::int64_t>(n, kChunkSamples));
    fluid_synth_write_float(engine_->synth, chunk, left_.data(), 0, 1, right_.data(), 0, 1);
    for (int i = 0; i < chunk; ++i) {
      const auto k = static_cast<std::size_t>(i);
      out[i] += 0.5f * (left_[k] + right_[k]);
    }
    synth_samples_ += chunk;
    out += chunk;
    n -= chunk;
  }
}

void MidiSynth::apply(const Pending& p) {
  // The message waits for the block FluidSynth renders next.
  const std::int64_t to_boundary = (kBlockSamples - synth_samples_ % kBlockSamples) % kBlockSamples;
  worst_delay_samples_ = std::max(worst_delay_samples_, position_ - p.sample + to_boundary);
  idle_ = false;

  fluid_synth_t* s = engine_->synth;
  const MidiMessage& m = p.message;
  switch (m.kind) {
    case MidiMessageKind::kChannel:
      break;
    case MidiMessageKind::kSysEx:
      fluid_synth_sysex(s, reinterpret_cast<const char*>(m.bytes.data() + 1),
                        static_cast<int>(m.bytes.size() - 2), nullptr, nullptr, nullptr, 0);
      return;
    case MidiMessageKind::kRealTime:
      if (m.status() == 0xFF) fluid_synth_system_reset(s);
      return;
    case MidiMessageKind::kSystem:
    case MidiMessageKind::kUnattached:
      return;
  }
  const int ch = m.channel();
  switch (m.type()) {
    case 0x80:
      fluid_synth_noteoff(s, ch, m.data1());
      break;
    case 0x90:
      fluid_synth_noteon(s, ch, m.data1(), m.data2());
      break;
    case 0xA0:
      fluid_synth_key_pressure(s, ch, m.data1(), m.data2());
      break;
    case 0xB0:
      fluid_synth_cc(s, ch, m.data1(), m.data2());
      break;
    case 0xC0:
      fluid_synth_program_change(s, ch, m.data1());
      break;
    case 0xD0:
      fluid_synth_channel_pressure(s, ch, m.data1());
      break;
    case 0xE0:
      fluid_synth_pitch_bend(s, ch, m.data1() | (m.data2() << 7));
      break;
    default:
      break;
  }
}

}  // namespace peripherals
