#include "peripherals/sound/midi_synth.h"

#include <fluidsynth.h>

#include <algorithm>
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

void QuietLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
      fluid_set_log_function(level, &KeepLog, nullptr);
    }
  });
}

std::string TakeLastError() {
  const std::lock_guard lock(g_log_mutex);
  std::string e;
  e.swap(g_last_error);
  return e;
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

std::string SoundfontProblem(const std::filesystem::path& path) {
  QuietLog();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    return "the soundfont " + path.string() + " does not exist" +
           (path == kDefaultSoundfont ? " (Debian package timgm6mb-soundfont)" : "");
  }
  if (!std::filesystem::is_regular_file(path, ec) || fluid_is_soundfont(path.c_str()) == 0) {
    return path.string() + " is not a soundfont";
  }
  return {};
}

MidiSynth::MidiSynth(std::uint32_t rate_hz, const std::filesystem::path& soundfont)
    : rate_hz_(rate_hz), engine_(std::make_unique<Engine>()) {
  if (const std::string problem = SoundfontProblem(soundfont); !problem.empty()) {
    throw std::runtime_error(problem);
  }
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
