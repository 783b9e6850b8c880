// The panels and the glyph cache as a user meets them: the program run
// headless from a key script, its screenshots compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "support/program_run.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::RunProgram;
using testing_support::TempDir;

class PanelsInTheProgram : public ::testing::Test {
 protected:
  std::string shot(const std::string& name) const {
    return (dir_.path() / (name + ".png")).string();
  }
  std::vector<std::uint8_t> screen(const std::string& name) const {
    const auto image = host::ReadIndexedPng(shot(name));
    EXPECT_TRUE(image) << name;
    return image ? image->indices : std::vector<std::uint8_t>{};
  }
  ProgramRun run(const std::string& script, std::map<std::string, std::string> env = {}) {
    ProgramOptions options;
    options.script = script;
    options.env = std::move(env);
    options.working_directory = dir_.path();
    return RunProgram(options);
  }

 private:
  TempDir dir_;
};

TEST_F(PanelsInTheProgram, EveryPanelPutsTheScreenBackPixelForPixel) {
  // Each step: what the user types, then the screenshot taken once it is read.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"wait 4000", "before"},  // both start pauses run out; the main loop shows page 1
      {"key alt-f", "menu"},
      {"key down up esc", "after_menu"},
      {"key alt-f down enter", "help"},
      {"key enter space a esc", "after_help"},
      {"key alt-f down down down down down down enter", "about"},
      {"key x", "after_about"},
      {"key esc", "quit"},
      {"key n", "after_quit"},
  };
  std::string script;
  for (const auto& [keys, name] : steps) script += keys + "\nshot " + shot(name) + "\n";
  script += "key esc y\n";
  EXPECT_EQ(run(script).exit_code, 0);
  const auto before = screen("before");
  ASSERT_EQ(before.size(), 640u * 480u);
  for (const char* shown : {"menu", "help", "about", "quit"}) {
    EXPECT_NE(screen(shown), before) << shown;
  }
  for (const char* after : {"after_menu", "after_help", "after_about", "after_quit"}) {
    EXPECT_TRUE(screen(after) == before) << after;
  }
}

TEST_F(PanelsInTheProgram, GlyphCacheThatCannotBeBuiltEndsStartUpWithExitCode1) {
  // The script keeps the program going past the first start pause.
  const ProgramRun result = run("wait 4000\n", {{"KIVOPLAY_FAR_HEAP", "4096"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "\nNot enough memory.");
}

}  // namespace
