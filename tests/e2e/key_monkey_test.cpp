// The key monkey: random key scripts from fixed seeds over every dialog,
// run by the real program with a recording and a trace. Every run must end
// its own way, sounder.txt may change only when a script chose a device in
// CONFIGURE, and every recording and trace must be whole.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "support/program_run.h"
#include "support/recording_check.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

// FEATURES items by the number of downs from OPEN.
constexpr int kMenuOpen = 0;
constexpr int kMenuHelp = 1;
constexpr int kMenuPlay = 2;
constexpr int kMenuPlayMany = 3;
constexpr int kMenuConfigure = 4;
constexpr int kMenuAbout = 6;

// Keys the monkey types anywhere. ALT-F is not among them: the FEATURES
// menu is opened only by a menu pick, whose item the script therefore knows.
constexpr std::array<const char*, 36> kKeys = {
    "esc",  "enter", "tab", "space", "bksp", "up", "down", "left", "right",
    "pgup", "pgdn",  "del", "f1",    "f10",  "a",  "b",    "c",    "d",
    "k",    "m",     "n",   "q",     "s",    "x",  "0",    "1",    "9",
    ":",    "\\",    ".",   "-",     "A",    "Z",  "N",    "y",    "ext:0x3B",
};
// Texts typed on the song chooser's directory line, good and bad.
constexpr std::array<const char*, 8> kTexts = {
    "C:\\", "SUB", "..", "X:\\", "\\NOPE", "C:SUB", "sub\\..\\sub", "A:",
};

// Draws 0 .. n-1; the same on every standard library.
int Draw(std::mt19937& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

struct Script {
  std::string text;
  // A FEATURES pick of CONFIGURE: the only way to choose a device.
  bool chose_configure = false;
};

class ScriptWriter {
 public:
  explicit ScriptWriter(std::uint32_t seed) : rng_(seed) {}

  Script script;

  int draw(int n) { return Draw(rng_, n); }
  void line(const std::string& l) { script.text += l + "\n"; }
  void keys(const std::string& names) { line("key " + names); }
  void wait(int ticks) { line("wait " + std::to_string(ticks)); }
  void random_keys(int count) {
    std::string names;
    for (int i = 0; i < count; ++i) names += std::string(i ? " " : "") + kKeys[draw(kKeys.size())];
    keys(names);
  }
  // A FEATURES item chosen, or the menu left with Escape.
  void pick(int downs, bool choose = true) {
    std::string names = "alt-f";
    for (int i = 0; i < downs; ++i) names += " down";
    keys(names + (choose ? " enter" : " esc"));
    if (choose && std::min(downs, 6) == kMenuConfigure) script.chose_configure = true;
  }
  void downs(int n) {
    std::string names;
    for (int i = 0; i < n; ++i) names += i ? " down" : "down";
    if (n > 0) keys(names);
  }

 private:
  std::mt19937 rng_;
};

// A walk through the dialogs: each move a short journey a user might make,
// with random keys in between.
Script MonkeyScript(std::uint32_t seed) {
  ScriptWriter w(seed);
  // The start pauses ended by keys, or now and then waited out.
  if (w.draw(4) == 0) {
    w.wait(3200);
  } else {
    w.line("key space\nwait 2\nkey space\nwait 1");
  }
  const int moves = 20 + w.draw(20);
  for (int m = 0; m < moves; ++m) {
    const int kind = w.draw(100);
    if (kind < 15) {  // OPEN a song of the list
      w.pick(kMenuOpen);
      w.downs(w.draw(5));
      w.keys("enter");
      if (w.draw(2) == 0) w.random_keys(1);  // the key a "Not a KIVO" message waits for
    } else if (kind < 27) {                  // PLAY for a while, perhaps to the end
      w.pick(kMenuPlay);
      w.wait(1 + w.draw(2500));
      if (w.draw(3) != 0) w.keys("esc");
    } else if (kind < 37) {  // PLAY MANY with some songs ticked
      w.pick(kMenuPlayMany);
      for (int i = 0, n = w.draw(6); i < n; ++i) w.keys(w.draw(2) ? "space down" : "down");
      w.keys("enter");
      w.wait(1 + w.draw(4000));
      w.keys(w.draw(2) ? "esc" : "space");
    } else if (kind < 45) {  // the chooser's directory line
      w.pick(w.draw(2) ? kMenuOpen : kMenuPlayMany);
      w.keys("tab");
      w.line(std::string("type ") + kTexts[w.draw(kTexts.size())]);
      w.keys("enter");
      w.random_keys(1 + w.draw(3));
    } else if (kind < 53) {  // HELP, ABOUT, CONFIGURE, DM PRINT, or nothing
      w.pick(w.draw(2) ? (w.draw(2) ? kMenuHelp : kMenuAbout) : w.draw(8), w.draw(6) != 0);
      w.random_keys(1 + w.draw(3));
    } else if (kind < 80) {
      w.random_keys(1 + w.draw(5));
    } else if (kind < 88) {
      w.wait(1 + w.draw(1500));
    } else if (kind < 99) {
      // Back towards the main screen: out of a dialog, no to the quit question.
      w.line("key esc\nwait 1\nkey esc\nwait 1\nkey n");
    } else {
      w.line(w.draw(2) ? "break" : "close");
    }
  }
  return w.script;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class KeyMonkeyTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(KeyMonkeyTest, EveryRunEndsAndLosesNothing) {
  const std::uint32_t seed = GetParam();
  const Script script = MonkeyScript(seed);
  // sounder.txt as the user may have it: each device, none, a stray digit.
  constexpr std::array<const char*, 4> kSounders = {"1", "2", "", "9"};
  const std::string sounder = kSounders[seed % kSounders.size()];

  TempDir dir;
  const auto prog = dir.path() / "prog";
  ProgramOptions options;
  options.binary = testing_support::InstallProgramWithSongs(prog, sounder);
  // Files the chooser must live with: not a song, empty, and a directory.
  std::ofstream(prog / "BROKEN.KV1") << "not a song file at all";
  std::ofstream(prog / "EMPTY.KV1");
  std::filesystem::create_directory(prog / "SUB");
  std::filesystem::copy_file(prog / "MELODY.KV1", prog / "SUB" / "TUNE.KV1");
  const auto before = ReadFile(prog / "sounder.txt");

  const auto recording = dir.path() / (seed % 2 == 0 ? "take.wav" : "take.flac");
  const auto trace = dir.path() / "trace.txt";
  options.working_directory = prog;
  options.script = script.text;
  options.env["KIVOPLAY_AUDIO"] = "wav:" + recording.string();
  options.env["KIVOPLAY_TRACE"] = trace.string();
  options.timeout_seconds = 180;
  const ProgramRun run = RunProgram(options);

  EXPECT_EQ(run.killed_by, 0);
  EXPECT_EQ(run.exit_code, 0) << "the run did not end its own way";
  EXPECT_EQ(run.err, "");
  const auto after = ReadFile(prog / "sounder.txt");
  if (!script.chose_configure) {
    EXPECT_EQ(after, before) << "sounder.txt changed with no device chosen";
  } else if (after != before) {
    ASSERT_TRUE(after);
    EXPECT_TRUE(*after == "1" || *after == "2" || *after == "3" || *after == "4") << *after;
  }
  EXPECT_EQ(testing_support::CheckRecording(recording).problem, "");
  EXPECT_EQ(testing_support::TraceFileProblem(trace), "");
  if (HasFailure()) {
    ADD_FAILURE() << "seed " << seed << ", sounder.txt '" << sounder << "', the script:\n"
                  << script.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyMonkeyTest, ::testing::Range<std::uint32_t>(1, 25));

}  // namespace
