/*
 * Tries one prefix after another and fills a setting whose unmentioned fields keep their defaults;
 * numbers and speeds are checked too.
 */
#include "host/serial/serial_setting.h"

#include "host/serial/serial_tty.h"
#include "host/whole_number.h"

namespace host {
namespace {

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
  return WholeNumber<std::uint32_t>(text);
}

}  // namespace

std::optional<SerialSetting> ParseSerialSetting(std::string_view text) {
  SerialSetting s;
  if (text == "none") return s;
  constexpr std::string_view kMidiator = "midiator";
  if (text.substr(0, kMidiator.size()) == kMidiator) {
    s.kind = SerialKind::kMidiator;
    // For midiator:200 the rest is ":200", which gives 200. Bare midiator keeps 850, and midiatorx
    // is refused for lack of a colon.
    const std::string_view rest = text.substr(kMidiator.size());
    if (rest.empty()) return s;
    if (rest.front() != ':') return std::nullopt;
    const auto events = ParseNumber(rest.substr(1));
    if (!events || *events > SerialSetting::kMostEventsPerProbe) return std::nullopt;
    s.events_per_probe = *events;
    return s;
  }
  constexpr std::string_view kTty = "tty:";
  if (text.substr(0, kTty.size()) == kTty) {
    s.kind = SerialKind::kTty;
    std::string_view path = text.substr(kTty.size());
    // The last @ splits off the speed: /dev/a@b@9600 gives the path /dev/a@b and 9600. Whatever
    // follows that @ must be a supported speed, or the whole setting is refused.
    const auto at = path.rfind('@');
    if (at != std::string_view::npos) {
      const auto baud = ParseNumber(path.substr(at + 1));
      if (!baud || !SerialTty::SupportsBaud(*baud)) return std::nullopt;
      s.baud = *baud;
      path = path.substr(0, at);
    }
    if (path.empty() || path.front() != '/') return std::nullopt;
    s.tty = std::filesystem::path(path);
    return s;
  }
  return std::nullopt;
}

}  // namespace host
