// Any bytes as an environment, one NAME=VALUE a line: read as settings,
// and the names checked for ones that are no setting.

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool display = (data[0] & 1) != 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  std::map<std::string, std::string> vars;
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    vars[name] = line.substr(equals + 1);
    names.push_back(name);
  }
  const host::Environment env = [&vars](const char* name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  const auto read = host::ReadSettings(env, [display] { return display; });
  if (const auto* error = std::get_if<host::SettingsError>(&read)) {
    // One line, naming what it refuses.
    if (error->message.find('\n') != std::string::npos) __builtin_trap();
  }
  for (const std::string& warning : host::UnknownSettingWarnings(names)) {
    if (warning.find("the nearest is KIVOPLAY_") == std::string::npos) __builtin_trap();
  }
  return 0;
}
