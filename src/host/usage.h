#pragma once
// What the program tells about itself: the text of --help and of the manual
// page, kept here once so that the two always agree.

#include <span>
#include <string>
#include <string_view>

namespace host {

struct UsageEntry {
  std::string_view term;
  std::string_view text;
};

struct SettingEntry {
  std::string_view name;
  std::string_view values;
  std::string_view default_value;
};

struct Usage {
  std::string_view name;
  std::string_view summary;  // a line, for the manual's NAME
  std::span<const std::string_view> synopsis;
  std::string_view description;
  std::span<const UsageEntry> arguments;
  std::string_view files_intro;
  std::span<const UsageEntry> files;
  std::string_view drives;
  std::string_view settings_intro;
  std::span<const SettingEntry> settings;
  std::string_view more;
};

const Usage& ProgramUsage();
// "3.3"
std::string_view ProgramVersion();
// The --version line.
std::string VersionText();
// The --help text: lines within 79 columns.
std::string UsageText();

}  // namespace host
