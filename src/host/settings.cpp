#include "host/settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace host {
namespace {

template <typename T>
using Choices = std::vector<std::pair<std::string_view, T>>;

std::string JoinNames(const auto& choices) {
  std::string out;
  for (const auto& [name, value] : choices) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

template <typename T>
std::optional<T> Pick(const Choices<T>& choices, std::string_view text) {
  for (const auto& [name, value] : choices) {
    if (name == text) return value;
  }
  return std::nullopt;
}

SettingsError Refuse(const char* name, const std::string& value, const std::string& takes) {
  return {std::string(name) + "='" + value + "' is not valid: it takes " + takes + "."};
}

bool ParseUnsigned(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDosVersion(std::string_view text, std::uint8_t& major, std::uint8_t& minor) {
  const auto dot = text.find('.');
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  if (!ParseUnsigned(text.substr(0, dot), a) || a > 255) return false;
  if (dot != std::string_view::npos && (!ParseUnsigned(text.substr(dot + 1), b) || b > 99)) {
    return false;
  }
  major = static_cast<std::uint8_t>(a);
  minor = static_cast<std::uint8_t>(b);
  return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ValidPrinter(std::string_view v) {
  return v == "none" || StartsWith(v, "lp") ||
         ((StartsWith(v, "escp:") || StartsWith(v, "pdf:")) && v.find(':') + 1 < v.size());
}

bool ValidMidi(std::string_view v) {
  if (v == "none" || v == "synth" || (StartsWith(v, "synth:") && v.size() > 6)) return true;
  return StartsWith(v, "alsa:") && v.find(':', 5) != std::string_view::npos;
}

}  // namespace

std::variant<Settings, SettingsError> ReadSettings(const Environment& env,
                                                   const std::function<bool()>& display_reachable) {
  Settings s;

  const auto video = env("KIVOPLAY_VIDEO");
  if (video) {
    const auto v = Pick<VideoKind>(
        {{"window", VideoKind::kWindow}, {"headless", VideoKind::kHeadless}}, *video);
    if (!v) return Refuse("KIVOPLAY_VIDEO", *video, "window or headless");
    s.video = *v;
  } else {
    s.video = display_reachable() ? VideoKind::kWindow : VideoKind::kHeadless;
  }
  const bool window = s.video == VideoKind::kWindow;

  s.clock = window ? pc::ClockMode::kReal : pc::ClockMode::kVirtual;
  if (const auto clock = env("KIVOPLAY_CLOCK")) {
    const auto c = Pick<pc::ClockMode>(
        {{"real", pc::ClockMode::kReal}, {"virtual", pc::ClockMode::kVirtual}}, *clock);
    if (!c) return Refuse("KIVOPLAY_CLOCK", *clock, "real or virtual");
    s.clock = *c;
  }

  if (const auto keys = env("KIVOPLAY_KEYS")) {
    if (keys->empty()) return Refuse("KIVOPLAY_KEYS", *keys, "the path of a key script");
    s.key_script = *keys;
  }

  s.audio = window ? AudioKind::kSdl : AudioKind::kNone;
  if (const auto audio = env("KIVOPLAY_AUDIO")) {
    if (*audio == "sdl") {
      s.audio = AudioKind::kSdl;
    } else if (*audio == "none") {
      s.audio = AudioKind::kNone;
    } else if (StartsWith(*audio, "wav:") && audio->size() > 4) {
      s.audio = AudioKind::kFile;
      s.audio_file = audio->substr(4);
    } else {
      return Refuse("KIVOPLAY_AUDIO", *audio, "sdl, none or wav:PATH (.wav or .flac)");
    }
  }

  if (const auto trace = env("KIVOPLAY_TRACE")) {
    if (trace->empty()) return Refuse("KIVOPLAY_TRACE", *trace, "the path of a trace file");
    s.trace_file = *trace;
  }

  if (const auto midi = env("KIVOPLAY_MIDI")) {
    if (!ValidMidi(*midi))
      return Refuse("KIVOPLAY_MIDI", *midi, "synth[:SOUNDFONT], alsa:CLIENT:PORT or none");
    s.midi = *midi;
  }
  for (const auto& [name, slot] :
       {std::pair{"KIVOPLAY_COM1", &s.com1}, std::pair{"KIVOPLAY_COM2", &s.com2}}) {
    if (const auto port = env(name)) {
      const auto serial = ParseSerialSetting(*port);
      if (!serial) return Refuse(name, *port, kSerialSettingForms);
      std::error_code ec;
      if (serial->kind == SerialKind::kTty && !std::filesystem::exists(serial->tty, ec)) {
        return Refuse(name, *port, "a tty that exists, and " + serial->tty.string() + " does not");
      }
      *slot = *serial;
    }
  }
  if (const auto lpt = env("KIVOPLAY_LPT1")) {
    if (!ValidPrinter(*lpt))
      return Refuse("KIVOPLAY_LPT1", *lpt, "none, escp:PATH, pdf:PATH or lp[:QUEUE]");
    s.lpt1 = *lpt;
  }

  for (int drive = 0; drive < 26; ++drive) {
    std::string name = "KIVOPLAY_DRIVE_";
    name += static_cast<char>('A' + drive);
    const auto dir = env(name.c_str());
    if (!dir) continue;
    std::error_code ec;
    if (dir->empty() || !std::filesystem::is_directory(*dir, ec)) {
      return Refuse(name.c_str(), *dir, "the path of an existing directory");
    }
    s.drives[drive] = std::filesystem::path(*dir);
  }

  if (const auto machine = env("KIVOPLAY_MACHINE")) {
    const Choices<pc::MachineKind> kinds = {
        {"vga", pc::MachineKind::kVga},   {"vga-mono", pc::MachineKind::kVgaMono},
        {"mcga", pc::MachineKind::kMcga}, {"ega", pc::MachineKind::kEga},
        {"cga", pc::MachineKind::kCga},   {"hercules", pc::MachineKind::kHercules},
        {"mda", pc::MachineKind::kMda}};
    const auto m = Pick(kinds, *machine);
    if (!m) return Refuse("KIVOPLAY_MACHINE", *machine, JoinNames(kinds));
    s.machine = *m;
  }

  if (const auto cpu = env("KIVOPLAY_CPU")) {
    const Choices<pc::CpuKind> kinds = {
        {"8086", pc::CpuKind::k8086}, {"286", pc::CpuKind::k286}, {"386", pc::CpuKind::k386}};
    const auto c = Pick(kinds, *cpu);
    if (!c) return Refuse("KIVOPLAY_CPU", *cpu, JoinNames(kinds));
    s.cpu = *c;
  }

  if (const auto dos = env("KIVOPLAY_DOS")) {
    if (!ParseDosVersion(*dos, s.dos_major, s.dos_minor)) {
      return Refuse("KIVOPLAY_DOS", *dos, "a DOS version such as 2.11 or 6.22");
    }
  }

  if (const auto heap = env("KIVOPLAY_FAR_HEAP")) {
    std::uint64_t bytes = 0;
    if (!ParseUnsigned(*heap, bytes)) {
      return Refuse("KIVOPLAY_FAR_HEAP", *heap, "a number of bytes");
    }
    s.far_heap_bytes = bytes;
  }
  return s;
}

Environment ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace host
