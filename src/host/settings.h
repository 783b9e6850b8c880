#pragma once
// The platform settings, read from KIVOPLAY_* environment variables.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc/machine_config.h"

namespace host {

enum class VideoKind { kWindow, kHeadless };
enum class AudioKind { kSdl, kNone, kFile };

struct Settings {
  VideoKind video = VideoKind::kHeadless;
  pc::ClockMode clock = pc::ClockMode::kVirtual;
  std::optional<std::filesystem::path> key_script;
  AudioKind audio = AudioKind::kNone;
  std::filesystem::path audio_file;  // for AudioKind::kFile
  std::optional<std::filesystem::path> trace_file;
  std::string midi = "synth";
  std::string com1 = "none";
  std::string com2 = "none";
  std::string lpt1 = "none";
  std::array<std::optional<std::filesystem::path>, 26> drives{};
  pc::MachineKind machine = pc::MachineKind::kVga;
  pc::CpuKind cpu = pc::CpuKind::k386;
  std::uint8_t dos_major = 6;
  std::uint8_t dos_minor = 22;
  std::optional<std::uint64_t> far_heap_bytes;
};

// One line naming the variable and the values it takes.
struct SettingsError {
  std::string message;
};

using Environment = std::function<std::optional<std::string>(const char* name)>;

// display_reachable decides the window and clock defaults; it is asked only
// when KIVOPLAY_VIDEO is not set.
std::variant<Settings, SettingsError> ReadSettings(const Environment& env,
                                                   const std::function<bool()>& display_reachable);
Environment ProcessEnvironment();

// Every KIVOPLAY_* name that ReadSettings reads.
const std::vector<std::string>& KnownSettingNames();
// The KIVOPLAY_* names set in the process environment.
std::vector<std::string> SettingNamesInEnvironment();
// One line for each name that is no setting, naming the nearest one: a
// misspelt setting would otherwise be ignored without a word.
std::vector<std::string> UnknownSettingWarnings(const std::vector<std::string>& names);

}  // namespace host
