#pragma once
// Every environment variable the project reads, one row each: the settings
// reader, the misspelling check, --help and the manual page are made from
// it, and a test holds the README's table to it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/setting_names.h"
#include "host/settings.h"

namespace host {

// The program's rows are its settings; the others are only known, so that
// setting them is no mistake.
enum class ReadBy { kProgram, kKv1Tool, kScripts };

struct SettingSource {
  const Environment& env;
  const std::function<bool()>& display_reachable;
};

struct SettingRow;
// Reads the row's variables into the settings, or refuses a value.
using ReadSettingRow = std::optional<SettingsError>(const SettingRow& row,
                                                    const SettingSource& source,
                                                    Settings& settings);

struct SettingRow {
  Setting setting;
  ReadBy read_by;
  std::string_view name;               // the variable, or the stem of its variables
  std::vector<std::string> variables;  // one, or COM1 and COM2, or the drives A: to Z:
  std::string term;                    // what --help and the manual call the row
  std::string_view values;
  std::string_view default_value;
  std::string_view help;  // one line, the README's
  ReadSettingRow* read;   // the program's rows only
};

// In the order --help lists them, which is the order they are read in.
const std::vector<SettingRow>& SettingRows();
const SettingRow& SettingRowOf(Setting setting);
// What every variable starts with.
std::string_view SettingPrefix();

}  // namespace host
