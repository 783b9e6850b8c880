#pragma once
// The platform settings, read from the environment variables the setting
// table names.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/serial/serial_setting.h"
#include "host/setting_names.h"
#include "host/video/window_scale.h"
#include "pc/machine_config.h"
#include "peripherals/printer/virtual_printer_options.h"

namespace host {

enum class VideoKind { kWindow, kHeadless };
enum class AudioKind { kSdl, kNone, kFile };
enum class PrinterKind { kNone, kEscp, kPdf, kCups };

// What is plugged into LPT1: nothing, a raw ESC/P stream to a file or printer
// device, the virtual 9-pin printer making a PDF, or a CUPS queue (empty:
// the default destination).
struct PrinterSetting {
  PrinterKind kind = PrinterKind::kNone;
  std::filesystem::path path;  // kEscp, kPdf
  std::string queue;           // kCups
};

enum class MidiKind { kSynth, kAlsa, kSmf, kNone };

// The MIDI setting: where the bytes leaving the MIDI interfaces go.
struct MidiSetting {
  MidiKind kind = MidiKind::kSynth;
  std::string text = "synth";       // as given, for messages
  std::filesystem::path soundfont;  // kSynth; empty: the default one
  std::string alsa_client;          // kAlsa: a number or a name
  std::string alsa_port;            // kAlsa: a number or a name
  std::filesystem::path smf_file;   // kSmf
};

struct Settings {
  VideoKind video = VideoKind::kHeadless;
  pc::ClockMode clock = pc::ClockMode::kVirtual;
  std::optional<std::filesystem::path> key_script;
  AudioKind audio = AudioKind::kNone;
  std::filesystem::path audio_file;  // for AudioKind::kFile
  std::optional<std::filesystem::path> trace_file;
  MidiSetting midi;
  SerialSetting com1;
  SerialSetting com2;
  PrinterSetting lpt1;
  peripherals::VirtualPrinterOptions virtual_printer;
  std::array<std::optional<std::filesystem::path>, 26> drives{};
  pc::MachineKind machine = pc::MachineKind::kVga;
  pc::CpuKind cpu = pc::CpuKind::k386;
  std::uint8_t dos_major = 6;
  std::uint8_t dos_minor = 22;
  std::optional<std::uint64_t> far_heap_bytes;
  WindowScale scale = WindowScale::kInteger;
};

// One line naming the variable and the values it takes.
struct SettingsError {
  std::string message;
};

using Environment = std::function<std::optional<std::string>(const char* name)>;

// display_reachable decides the window and clock defaults; it is asked only
// when the video setting is not given.
std::variant<Settings, SettingsError> ReadSettings(const Environment& env,
                                                   const std::function<bool()>& display_reachable);
Environment ProcessEnvironment();

// Every variable that ReadSettings reads.
const std::vector<std::string>& KnownSettingNames();
// The names set in the process environment that start as the settings do.
std::vector<std::string> SettingNamesInEnvironment();
// One line for each name that is no setting, naming the nearest one: a
// misspelt setting would otherwise be ignored without a word.
std::vector<std::string> UnknownSettingWarnings(const std::vector<std::string>& names);

}  // namespace host
