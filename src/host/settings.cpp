#include "host/settings.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/whole_number.h"

extern "C" char** environ;

namespace host {
namespace {

// The settings, one name each: a new setting joins this list (drives follow
// from kDrivePrefix).
constexpr std::string_view kSettingNames[] = {
    "KIVOPLAY_VIDEO",    "KIVOPLAY_CLOCK",   "KIVOPLAY_KEYS",      "KIVOPLAY_AUDIO",
    "KIVOPLAY_TRACE",    "KIVOPLAY_MIDI",    "KIVOPLAY_COM1",      "KIVOPLAY_COM2",
    "KIVOPLAY_LPT1",     "KIVOPLAY_MACHINE", "KIVOPLAY_CPU",       "KIVOPLAY_DOS",
    "KIVOPLAY_FAR_HEAP", "KIVOPLAY_PAPER",   "KIVOPLAY_PIN_PITCH", "KIVOPLAY_SCALE",
};
constexpr std::string_view kDrivePrefix = "KIVOPLAY_DRIVE_";
// Read by the build, test and fuzz scripts, which run in the same shells:
// no mistake when set, and never a suggestion.
constexpr std::string_view kSettingNamesOfScripts[] = {
    "KIVOPLAY_BUILD_DIR",
    "KIVOPLAY_CMAKE_FLAGS",
    "KIVOPLAY_UPDATE_GOLDEN",
    "KIVOPLAY_FUZZ_SECONDS",
};
constexpr std::string_view kSettingPrefix = "KIVOPLAY_";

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

SettingsError Refuse(const char* name, const std::string& value, const std::string& takes,
                     const std::string& why = {}) {
  return {std::string(name) + "='" + value + "' is not valid" +
          (why.empty() ? "" : " (" + why + ")") + ": it takes " + takes + "."};
}

// Why a key script cannot be read, or empty when it can. Checked without
// opening it, which would wait for ever on a FIFO nobody writes to.
std::string KeyScriptProblem(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "a directory";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return "it cannot be read";
  return {};
}

std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                        std::toupper(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool ParseUnsigned(std::string_view text, std::uint64_t& out) {
  const auto value = WholeNumber<std::uint64_t>(text);
  if (value) out = *value;
  return value.has_value();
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

// Any printable name without the characters CUPS keeps out of queue names.
bool ValidQueueName(std::string_view name) {
  if (name.empty() || name.size() > 127) return false;
  for (const char c : name) {
    if (c <= ' ' || c > '~' || std::string_view("/\\#?").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::optional<PrinterSetting> ParsePrinter(std::string_view v) {
  PrinterSetting p;
  if (v == "none") return p;
  if (v == "lp" || (StartsWith(v, "lp:") && ValidQueueName(v.substr(3)))) {
    p.kind = PrinterKind::kCups;
    if (v.size() > 2) p.queue = v.substr(3);
    return p;
  }
  for (const auto& [prefix, kind] : {std::pair{std::string_view("escp:"), PrinterKind::kEscp},
                                     std::pair{std::string_view("pdf:"), PrinterKind::kPdf}}) {
    if (StartsWith(v, prefix) && v.size() > prefix.size()) {
      p.kind = kind;
      p.path = std::string(v.substr(prefix.size()));
      return p;
    }
  }
  return std::nullopt;
}

// Why the output can not be written there, or empty. A device (a printer
// on /dev/lp0) is taken as it is: being offline is not bad input.
std::string OutputPathProblem(const std::filesystem::path& path) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::is_character_file(st)) return {};
  if (std::filesystem::is_directory(st)) return path.string() + " is a directory";
  if (std::filesystem::exists(st)) {
    if (::access(path.c_str(), W_OK) != 0) return path.string() + " cannot be written";
    return {};
  }
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  if (!std::filesystem::is_directory(dir, ec)) return "there is no directory " + dir.string();
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return "the directory " + dir.string() + " cannot be written";
  }
  return {};
}

// alsa:CLIENT:PORT splits at the last colon, so a client name may hold one.
std::optional<MidiSetting> ParseMidi(std::string_view v) {
  MidiSetting m;
  m.text = std::string(v);
  if (v == "none") {
    m.kind = MidiKind::kNone;
  } else if (v == "synth") {
    m.kind = MidiKind::kSynth;
  } else if (StartsWith(v, "synth:") && v.size() > 6) {
    m.kind = MidiKind::kSynth;
    m.soundfont = std::string(v.substr(6));
  } else if (StartsWith(v, "smf:") && v.size() > 4) {
    m.kind = MidiKind::kSmf;
    m.smf_file = std::string(v.substr(4));
  } else if (StartsWith(v, "alsa:")) {
    const std::string_view address = v.substr(5);
    const auto colon = address.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == address.size()) {
      return std::nullopt;
    }
    m.kind = MidiKind::kAlsa;
    m.alsa_client = std::string(address.substr(0, colon));
    m.alsa_port = std::string(address.substr(colon + 1));
  } else {
    return std::nullopt;
  }
  return m;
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
    const char* takes = "the path of a readable key script file";
    if (keys->empty()) return Refuse("KIVOPLAY_KEYS", *keys, takes);
    const std::string problem = KeyScriptProblem(*keys);
    if (!problem.empty()) return Refuse("KIVOPLAY_KEYS", *keys, takes, problem);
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
    const auto m = ParseMidi(*midi);
    if (!m) {
      return Refuse("KIVOPLAY_MIDI", *midi,
                    "synth[:SOUNDFONT], alsa:CLIENT:PORT, smf:PATH or none");
    }
    s.midi = *m;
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
    const auto printer = ParsePrinter(*lpt);
    if (!printer) return Refuse("KIVOPLAY_LPT1", *lpt, "none, escp:PATH, pdf:PATH or lp[:QUEUE]");
    if (printer->kind == PrinterKind::kEscp || printer->kind == PrinterKind::kPdf) {
      const std::string problem = OutputPathProblem(printer->path);
      if (!problem.empty()) {
        return SettingsError{"KIVOPLAY_LPT1='" + *lpt + "' is not valid: " + problem + "."};
      }
    }
    s.lpt1 = *printer;
  }

  if (const auto paper = env("KIVOPLAY_PAPER")) {
    const Choices<peripherals::PaperSize> sizes = {{"letter", peripherals::PaperSize::kLetter},
                                                   {"a4", peripherals::PaperSize::kA4}};
    const auto p = Pick(sizes, *paper);
    if (!p) return Refuse("KIVOPLAY_PAPER", *paper, JoinNames(sizes));
    s.virtual_printer.paper = *p;
  }
  if (const auto pitch = env("KIVOPLAY_PIN_PITCH")) {
    const Choices<peripherals::PinPitch> pitches = {{"band", peripherals::PinPitch::kBand},
                                                    {"72", peripherals::PinPitch::kInch72}};
    const auto p = Pick(pitches, *pitch);
    if (!p) return Refuse("KIVOPLAY_PIN_PITCH", *pitch, JoinNames(pitches));
    s.virtual_printer.pin_pitch = *p;
  }

  for (int drive = 0; drive < 26; ++drive) {
    std::string name(kDrivePrefix);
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

  if (const auto scale = env("KIVOPLAY_SCALE")) {
    const Choices<WindowScale> kinds = {{"integer", WindowScale::kInteger},
                                        {"fit", WindowScale::kFit}};
    const auto k = Pick(kinds, *scale);
    if (!k) return Refuse("KIVOPLAY_SCALE", *scale, JoinNames(kinds));
    s.scale = *k;
  }
  return s;
}

const std::vector<std::string>& KnownSettingNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all(std::begin(kSettingNames), std::end(kSettingNames));
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      all.push_back(std::string(kDrivePrefix) + letter);
    return all;
  }();
  return names;
}

std::vector<std::string> SettingNamesInEnvironment() {
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!StartsWith(text, kSettingPrefix)) continue;
    names.emplace_back(text.substr(0, text.find('=')));
  }
  return names;
}

std::vector<std::string> UnknownSettingWarnings(const std::vector<std::string>& names) {
  const auto& known = KnownSettingNames();
  std::vector<std::string> warnings;
  for (const std::string& name : names) {
    if (std::find(known.begin(), known.end(), name) != known.end() ||
        std::ranges::find(kSettingNamesOfScripts, name) != std::end(kSettingNamesOfScripts)) {
      continue;
    }
    const std::string* nearest = &known.front();
    std::size_t best = EditDistance(name, *nearest);
    for (const std::string& candidate : known) {
      const std::size_t d = EditDistance(name, candidate);
      if (d < best) {
        best = d;
        nearest = &candidate;
      }
    }
    warnings.push_back(name + " is not a setting (the nearest is " + *nearest + "); it is ignored");
  }
  return warnings;
}

Environment ProcessEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace host
