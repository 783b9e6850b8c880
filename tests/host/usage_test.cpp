/*
 * Holds the help text and the built manual page to what the settings reader really asks for. A
 * recording callback collects the names from the reader itself, so a new setting fails the first
 * test until both texts mention it. The second test has groff format the page and expects nothing
 * on its error stream.
 */
#include "host/usage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "host/settings.h"
#include "support/program_run.h"

namespace {

// Every variable the settings reader asks for.
std::set<std::string> SettingNames() {
  std::set<std::string> names;
  // Each name is recorded and answered as unset; the set drops repeats.
  host::ReadSettings(
      [&names](const char* name) -> std::optional<std::string> {
        names.insert(name);
        return std::nullopt;
      },
      [] { return false; });
  return names;
}

std::string ManPage() {
  // A file that cannot be opened gives an empty string, which the first test asserts against.
  std::ifstream in(std::string(KIVOPLAY_BUILD_DIR) + "/kivoplay.1");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Usage, HelpAndManualPageNameEverySettingAndStayWithinTheirWidth) {
  const std::string help = host::UsageText();
  const std::string man = ManPage();
  ASSERT_FALSE(man.empty()) << "the build makes kivoplay.1";
  for (std::string name : SettingNames()) {
    // These settings share one entry, found by their common prefix.
    if (name.starts_with("KIVOPLAY_DRIVE_")) name = "KIVOPLAY_DRIVE_";
    EXPECT_NE(help.find(name), std::string::npos) << name << " is missing from --help";
    // roff writes each minus sign as \-, and names carry none.
    EXPECT_NE(man.find(name), std::string::npos) << name << " is missing from kivoplay.1";
  }
  for (const char* option : {"\\-\\-help", "\\-\\-version", "\\-h"}) {
    EXPECT_NE(man.find(option), std::string::npos) << option;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
}

TEST(Usage, TheManualPageReadsWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "groff is not installed";
  testing_support::TempDir dir;
  const auto warnings = dir.path() / "warnings.txt";
  // With -z groff formats without printing, so only its messages reach the file.
  const std::string command = "groff -man -Tutf8 -ww -z " + std::string(KIVOPLAY_BUILD_DIR) +
                              "/kivoplay.1 2>" + warnings.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(warnings);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "");
}

}  // namespace
