#pragma once
// What is plugged into a COM port, as the COM1 and COM2 settings say:
//   none                       nothing
//   midiator[:EVENTS_PER_PROBE] a simulated MIDIATOR making that many line
//                              events in 18 BIOS ticks while it is probed
//   tty:/dev/...[@BAUD]        a real serial port, raw 8N1, 38,400 baud unless given

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace host {

enum class SerialKind { kNone, kMidiator, kTty };

struct SerialSetting {
  static constexpr std::uint32_t kDefaultEventsPerProbe = 850;
  static constexpr std::uint32_t kMostEventsPerProbe = 100000;
  static constexpr std::uint32_t kDefaultBaud = 38400;

  SerialKind kind = SerialKind::kNone;
  std::uint32_t events_per_probe = kDefaultEventsPerProbe;
  std::filesystem::path tty;
  std::uint32_t baud = kDefaultBaud;
};

// Empty when the text is malformed. Whether the tty exists is not looked at.
std::optional<SerialSetting> ParseSerialSetting(std::string_view text);

// What the setting takes, for the one-line refusal.
inline constexpr const char* kSerialSettingForms =
    "none, midiator[:EVENTS_PER_PROBE] (0 to 100000) or tty:/dev/...[@BAUD] "
    "(a termios speed such as 9600, 38400 or 115200)";

}  // namespace host
