/*
 * Turns environment values into fields of Settings, with one reader for a row of the setting
 * table. A reader fetches its text through the SettingSource, checks it, and either stores the
 * result or returns a refusal message; an empty Refusal means all is well, also when the variable
 * is not set. ReadVideo must run before ReadClock and ReadAudio, which take their defaults from
 * s.video. Paths are checked by looking at the file system, without opening the files. A refused
 * value is not stored, but readers with several variables may have stored earlier ones by then.
 */
#include "host/setting_readers.h"

#include <limits.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/files/folder_of.h"
#include "host/whole_number.h"

namespace host {
namespace {

using Refusal = std::optional<SettingsError>;

// The names are views, so the text behind them must outlive the list; the readers pass string
// literals.
template <typename T>
using Choices = std::vector<std::pair<std::string_view, T>>;

// The message keeps the order of the list: the CPU choices give "8086, 286, 386".
std::string JoinNames(const auto& choices) {
  std::string out;
  for (const auto& [name, value] : choices) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// The match is exact, case included, and the first equal name wins. An unknown text gives an empty
// result, which the callers turn into a refusal.
template <typename T>
std::optional<T> Pick(const Choices<T>& choices, std::string_view text) {
  for (const auto& [name, value] : choices) {
    if (name == text) return value;
  }
  return std::nullopt;
}

// A why goes in parentheses before the accepted forms; without one the parentheses are left out.
SettingsError Refuse(const std::string& name, const std::string& value, const std::string& takes,
                     const std::string& why = {}) {
  return {name + "='" + value + "' is not valid" + (why.empty() ? "" : " (" + why + ")") +
          ": it takes " + takes + "."};
}

// Calls read(name, text) when the row's one variable is set.
template <typename Read>
Refusal WhenSet(const SettingRow& row, const SettingSource& source, Read read) {
  // Only the first variable is looked at, so rows with several go through their own loops in
  // ReadComPorts and ReadDrives. A value that is set but empty still reaches read.
  const std::string& name = row.variables.front();
  const auto text = source.env(name.c_str());
  if (!text) return std::nullopt;
  return read(name, *text);
}

// The slot is written only after a match, so a default put there beforehand survives an unset
// variable; ReadClock relies on this.
template <typename T>
Refusal ReadChoice(const SettingRow& row, const SettingSource& source, const Choices<T>& choices,
                   T& slot, const std::string& takes) {
  return WhenSet(row, source, [&](const std::string& name, const std::string& text) -> Refusal {
    const auto value = Pick(choices, text);
    if (!value) return Refuse(name, text, takes);
    slot = *value;
    return std::nullopt;
  });
}

// Takes the accepted values from the choices themselves, so a new choice appears in the message
// without another edit.
template <typename T>
Refusal ReadChoice(const SettingRow& row, const SettingSource& source, const Choices<T>& choices,
                   T& slot) {
  return ReadChoice(row, source, choices, slot, JoinNames(choices));
}

// substr shortens its length to what is there, so a text shorter than the prefix simply compares
// unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Why a key script cannot be read, or empty when it can. Checked without
// opening it, which would wait for ever on a FIFO nobody writes to.
std::string KeyScriptProblem(const std::string& path) {
  std::error_code ec;
  // With ec passed, a failed lookup gives a status that does not count as existing, instead of an
  // exception. Links are followed, so a link to a regular file passes.
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) return "no such file";
  if (std::filesystem::is_directory(status)) return "a directory";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return "it cannot be read";
  return {};
}

// out is left alone when the text is not a whole number, so callers must test the result before
// using it.
bool ParseUnsigned(std::string_view text, std::uint64_t& out) {
  const auto value = WholeNumber<std::uint64_t>(text);
  if (value) out = *value;
  return value.has_value();
}

bool ParseDosVersion(std::string_view text, std::uint8_t& major, std::uint8_t& minor) {
  const auto dot = text.find('.');
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  // Without a dot, substr takes the whole text, so "5" is version 5.0, while "6.22" gives 6 and
  // 22. The major number must fit in a byte and the minor must stay below 100.
  if (!ParseUnsigned(text.substr(0, dot), a) || a > 255) return false;
  if (dot != std::string_view::npos && (!ParseUnsigned(text.substr(dot + 1), b) || b > 99)) {
    return false;
  }
  major = static_cast<std::uint8_t>(a);
  minor = static_cast<std::uint8_t>(b);
  return true;
}

// Any printable name without the characters CUPS keeps out of queue names.
bool ValidQueueName(std::string_view name) {
  if (name.empty() || name.size() > 127) return false;
  for (const char c : name) {
    // The range test also drops bytes outside ASCII whether char is signed or not: such a byte is
    // either negative or above '~'.
    if (c <= ' ' || c > '~' || std::string_view("/\\#?").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Plain lp names no queue and lp:office names the queue office. lp: is refused, because an empty
// queue name is not valid.
std::optional<PrinterSetting> ParsePrinter(std::string_view v) {
  PrinterSetting p;
  if (v == "none") return p;
  if (v == "lp" || (StartsWith(v, "lp:") && ValidQueueName(v.substr(3)))) {
    p.kind = PrinterKind::kCups;
    if (v.size() > 2) p.queue = v.substr(3);
    return p;
  }
  // Both prefixes need at least one character after them: pdf:/tmp/a.pdf gives kPdf and
  // /tmp/a.pdf. The path itself is checked later, in ReadLpt1.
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

// Why no file could ever be opened by that name, or empty: the kernel
// refuses it whatever the disk holds.
std::string NameLengthProblem(const std::filesystem::path& path) {
  // PATH_MAX counts the closing null byte and NAME_MAX does not, hence >= here and > below. Where
  // they are 4096 and 255, a path of 4095 bytes and a name of 255 bytes still pass.
  if (path.native().size() >= PATH_MAX) {
    return "the path is longer than " + std::to_string(PATH_MAX - 1) + " bytes";
  }
  for (const auto& part : path) {
    if (part.native().size() > NAME_MAX) {
      return "a name in the path is longer than " + std::to_string(NAME_MAX) + " bytes";
    }
  }
  return {};
}

// Why the output can not be written there, or empty. A device (a printer
// on /dev/lp0) is taken as it is: being offline is not bad input.
std::string OutputPathProblem(const std::filesystem::path& path) {
  // This must come first: an overlong name makes the status lookup fail, which reads as a file not
  // there yet, and it could then pass on the strength of a writable folder.
  if (std::string problem = NameLengthProblem(path); !problem.empty()) return problem;
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::is_character_file(st)) return {};
  if (std::filesystem::is_directory(st)) return path.string() + " is a directory";
  if (std::filesystem::exists(st)) {
    if (::access(path.c_str(), W_OK) != 0) return path.string() + " cannot be written";
    return {};
  }
  const std::filesystem::path dir = FolderOf(path);
  if (!std::filesystem::is_directory(dir, ec)) return "there is no directory " + dir.string();
  // Creating a file needs both write and search permission on its folder.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return "the directory " + dir.string() + " cannot be written";
  }
  return {};
}

// alsa:CLIENT:PORT splits at the last colon, so a client name may hold one.
std::optional<MidiSetting> ParseMidi(std::string_view v) {
  // A bare synth leaves the soundfont unset, while synth: and smf: with nothing after the colon
  // match no branch and are refused.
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
    // alsa:My:Synth:0 gives the client My:Synth and the port 0. An address with no colon, or with
    // nothing on one side of the last one, is refused.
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

Refusal ReadVideo(const SettingRow& row, const SettingSource& source, Settings& s) {
  const std::string& name = row.variables.front();
  const auto video = source.env(name.c_str());
  if (!video) {
    // The display is asked about only when the variable is unset, so an explicit window is
    // accepted here even if no display can be reached.
    s.video = source.display_reachable() ? VideoKind::kWindow : VideoKind::kHeadless;
    return std::nullopt;
  }
  const auto v =
      Pick<VideoKind>({{"window", VideoKind::kWindow}, {"headless", VideoKind::kHeadless}}, *video);
  if (!v) return Refuse(name, *video, "window or headless");
  s.video = *v;
  return std::nullopt;
}

Refusal ReadClock(const SettingRow& row, const SettingSource& source, Settings& s) {
  // The default goes in first and depends on the video already read: real time for a window,
  // virtual time for headless.
  s.clock = s.video == VideoKind::kWindow ? pc::ClockMode::kReal : pc::ClockMode::kVirtual;
  return ReadChoice<pc::ClockMode>(
      row, source, {{"real", pc::ClockMode::kReal}, {"virtual", pc::ClockMode::kVirtual}}, s.clock,
      "real or virtual");
}

Refusal ReadKeys(const SettingRow& row, const SettingSource& source, Settings& s) {
  return WhenSet(row, source, [&](const std::string& name, const std::string& keys) -> Refusal {
    const char* takes = "the path of a readable key script file";
    // Handled ahead of KeyScriptProblem, which would report an empty path as a missing file.
    if (keys.empty()) return Refuse(name, keys, takes);
    const std::string problem = KeyScriptProblem(keys);
    if (!problem.empty()) return Refuse(name, keys, takes, problem);
    s.key_script = keys;
    return std::nullopt;
  });
}

Refusal ReadAudio(const SettingRow& row, const SettingSource& source, Settings& s) {
  // Sound follows the video by default, SDL with a window and none without, but the variable may
  // combine them freely, such as sdl with headless.
  s.audio = s.video == VideoKind::kWindow ? AudioKind::kSdl : AudioKind::kNone;
  return WhenSet(row, source, [&](const std::string& name, const std::string& audio) -> Refusal {
    if (audio == "sdl") {
      s.audio = AudioKind::kSdl;
    } else if (audio == "none") {
      s.audio = AudioKind::kNone;
    } else if (StartsWith(audio, "wav:") && audio.size() > 4) {
      // wav:out.flac stores kFile and out.flac; the ending of the name is not looked at here.
      s.audio = AudioKind::kFile;
      s.audio_file = audio.substr(4);
    } else {
      return Refuse(name, audio, "sdl, none or wav:PATH (.wav or .flac)");
    }
    return std::nullopt;
  });
}

Refusal ReadTrace(const SettingRow& row, const SettingSource& source, Settings& s) {
  return WhenSet(row, source, [&](const std::string& name, const std::string& trace) -> Refusal {
    // Only an empty path is refused; whether the file can be written is not looked at here.
    if (trace.empty()) return Refuse(name, trace, "the path of a trace file");
    s.trace_file = trace;
    return std::nullopt;
  });
}

Refusal ReadMidi(const SettingRow& row, const SettingSource& source, Settings& s) {
  return WhenSet(row, source, [&](const std::string& name, const std::string& midi) -> Refusal {
    const auto m = ParseMidi(midi);
    if (!m) return Refuse(name, midi, "synth[:SOUNDFONT], alsa:CLIENT:PORT, smf:PATH or none");
    // The whole setting is replaced, so no soundfont or address from an earlier value lingers
    // beside the new kind.
    s.midi = *m;
    return std::nullopt;
  });
}

Refusal ReadComPorts(const SettingRow& row, const SettingSource& source, Settings& s) {
  // This order must match the row's variables: 0 is COM1 and 1 is COM2. at() throws if the row has
  // fewer names than there are ports.
  SerialSetting* const ports[] = {&s.com1, &s.com2};
  for (std::size_t i = 0; i < std::size(ports); ++i) {
    const std::string& name = row.variables.at(i);
    const auto port = source.env(name.c_str());
    if (!port) continue;
    const auto serial = ParseSerialSetting(*port);
    if (!serial) return Refuse(name, *port, kSerialSettingForms);
    std::error_code ec;
    // The parser looks only at the text, so existence is tested here. A missing tty is refused,
    // while one that exists but fails to open gets only the warning in OpenSerialLink.
    if (serial->kind == SerialKind::kTty && !std::filesystem::exists(serial->tty, ec)) {
      return Refuse(name, *port, "a tty that exists, and " + serial->tty.string() + " does not");
    }
    *ports[i] = *serial;
  }
  return std::nullopt;
}

Refusal ReadLpt1(const SettingRow& row, const SettingSource& source, Settings& s) {
  return WhenSet(row, source, [&](const std::string& name, const std::string& lpt) -> Refusal {
    const auto printer = ParsePrinter(lpt);
    if (!printer) return Refuse(name, lpt, "none, escp:PATH, pdf:PATH or lp[:QUEUE]");
    // Only the two printers that write to a file have a path to check. Their message is put
    // together here and gives the path's problem without the list of accepted forms.
    if (printer->kind == PrinterKind::kEscp || printer->kind == PrinterKind::kPdf) {
      const std::string problem = OutputPathProblem(printer->path);
      if (!problem.empty())
        return SettingsError{name + "='" + lpt + "' is not valid: " + problem + "."};
    }
    s.lpt1 = *printer;
    return std::nullopt;
  });
}

Refusal ReadPaper(const SettingRow& row, const SettingSource& source, Settings& s) {
  return ReadChoice<peripherals::PaperSize>(
      row, source,
      {{"letter", peripherals::PaperSize::kLetter}, {"a4", peripherals::PaperSize::kA4}},
      s.virtual_printer.paper);
}

Refusal ReadPinPitch(const SettingRow& row, const SettingSource& source, Settings& s) {
  // The 72 is compared as text, not as a number, so 072 is refused.
  return ReadChoice<peripherals::PinPitch>(
      row, source, {{"band", peripherals::PinPitch::kBand}, {"72", peripherals::PinPitch::kInch72}},
      s.virtual_printer.pin_pitch);
}

Refusal ReadScale(const SettingRow& row, const SettingSource& source, Settings& s) {
  return ReadChoice<WindowScale>(
      row, source, {{"integer", WindowScale::kInteger}, {"fit", WindowScale::kFit}}, s.scale);
}

Refusal ReadDrives(const SettingRow& row, const SettingSource& source, Settings& s) {
  for (std::size_t drive = 0; drive < s.drives.size(); ++drive) {
    // The variable's place in the row is the drive's index, so 3 is D:. A drive whose variable is
    // unset keeps what s already held.
    const std::string& name = row.variables.at(drive);
    const auto dir = source.env(name.c_str());
    if (!dir) continue;
    std::error_code ec;
    if (dir->empty() || !std::filesystem::is_directory(*dir, ec)) {
      return Refuse(name, *dir, "the path of an existing directory");
    }
    s.drives[drive] = std::filesystem::path(*dir);
  }
  return std::nullopt;
}

Refusal ReadMachine(const SettingRow& row, const SettingSource& source, Settings& s) {
  // The choices double as the refusal's list of accepted names, and an unset variable leaves
  // s.machine as it was.
  return ReadChoice<pc::MachineKind>(row, source,
                                     {{"vga", pc::MachineKind::kVga},
                                      {"vga-mono", pc::MachineKind::kVgaMono},
                                      {"mcga", pc::MachineKind::kMcga},
                                      {"ega", pc::MachineKind::kEga},
                                      {"cga", pc::MachineKind::kCga},
                                      {"hercules", pc::MachineKind::kHercules},
                                      {"mda", pc::MachineKind::kMda}},
                                     s.machine);
}

Refusal ReadCpu(const SettingRow& row, const SettingSource& source, Settings& s) {
  return ReadChoice<pc::CpuKind>(
      row, source,
      {{"8086", pc::CpuKind::k8086}, {"286", pc::CpuKind::k286}, {"386", pc::CpuKind::k386}},
      s.cpu);
}

Refusal ReadDos(const SettingRow& row, const SettingSource& source, Settings& s) {
  return WhenSet(row, source, [&](const std::string& name, const std::string& dos) -> Refusal {
    // The fields of s are passed in directly, which works because ParseDosVersion writes neither
    // until both parts have passed.
    if (!ParseDosVersion(dos, s.dos_major, s.dos_minor)) {
      return Refuse(name, dos, "a DOS version such as 2.11 or 6.22");
    }
    return std::nullopt;
  });
}

Refusal ReadFarHeap(const SettingRow& row, const SettingSource& source, Settings& s) {
  return WhenSet(row, source, [&](const std::string& name, const std::string& heap) -> Refusal {
    std::uint64_t bytes = 0;
    // No upper limit is applied here beyond what 64 bits can hold.
    if (!ParseUnsigned(heap, bytes)) return Refuse(name, heap, "a number of bytes");
    s.far_heap_bytes = bytes;
    return std::nullopt;
  });
}

}  // namespace host
