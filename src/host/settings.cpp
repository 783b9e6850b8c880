/*
 * Fills a Settings from an environment by running the table's readers in order, and stops at the
 * first value refused. Beside that it looks for misspelt variables: SettingNamesInEnvironment
 * collects the names with the settings' prefix, and UnknownSettingWarnings compares them with the
 * table and suggests the nearest program setting by edit distance. ReadSettings sees the
 * environment only through the function passed in, for which ProcessEnvironment supplies the real
 * one; the name search walks environ directly, because getenv cannot list names.
 */
#include "host/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/setting_table.h"

extern "C" char** environ;

namespace host {
namespace {

// Levenshtein distance without regard to case, kept in a single row of the usual matrix. Two
// swapped letters count as two edits: KIVOPLAY_VIDOE is 2 away from KIVOPLAY_VIDEO.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The value from the previous row is saved before it is overwritten, since the next column
      // needs it as its diagonal.
      const std::size_t above = row[j];
      const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                        std::toupper(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Any row's: the kv1 tool's and the scripts' variables are set in the
// same shells, and are no mistake.
bool InTable(const std::string& name) {
  return std::ranges::any_of(SettingRows(), [&name](const SettingRow& row) {
    return std::ranges::find(row.variables, name) != row.variables.end();
  });
}

}  // namespace

std::variant<Settings, SettingsError> ReadSettings(const Environment& env,
                                                   const std::function<bool()>& display_reachable) {
  Settings s;
  const SettingSource source{env, display_reachable};
  // The readers share s, so a later one can build on what an earlier one stored. The first refusal
  // ends the loop, and one bad value is reported at a time.
  for (const SettingRow& row : SettingRows()) {
    if (row.read_by != ReadBy::kProgram) continue;
    if (auto refusal = row.read(row, source, s)) return *std::move(refusal);
  }
  return s;
}

const std::vector<std::string>& KnownSettingNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const SettingRow& row : SettingRows()) {
      if (row.read_by == ReadBy::kProgram)
        all.insert(all.end(), row.variables.begin(), row.variables.end());
    }
    return all;
  }();
  return names;
}

std::vector<std::string> SettingNamesInEnvironment() {
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with(SettingPrefix())) continue;
    // Keeps the part before '=': "KIVOPLAY_CPU=386" gives KIVOPLAY_CPU. An entry without '=' is
    // kept whole, as find then returns npos.
    names.emplace_back(text.substr(0, text.find('=')));
  }
  return names;
}

// Only the program's settings are suggested: the warning is the program's.
std::vector<std::string> UnknownSettingWarnings(const std::vector<std::string>& names) {
  const auto& known = KnownSettingNames();
  std::vector<std::string> warnings;
  for (const std::string& name : names) {
    // This match is exact in case, unlike the distance: KIVOPLAY_video is warned about, with
    // KIVOPLAY_VIDEO as the nearest at distance 0.
    if (InTable(name)) continue;
    const std::string* nearest = &known.front();
    std::size_t best = EditDistance(name, *nearest);
    for (const std::string& candidate : known) {
      const std::size_t d = EditDistance(name, candidate);
      // A tie keeps the earlier name in table order: KIVOPLAY_COM3 is 1 away from both serial
      // variables and gets KIVOPLAY_COM1.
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
    // A variable set to nothing comes back as an empty string, distinct from one not set. The
    // value is copied, since a later change of the environment may invalidate the pointer.
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace host
