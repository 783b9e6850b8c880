// A first run as a new user makes it: the build directory as the program's
// own, a machine with no sound card, and nothing on standard error that the
// user cannot act on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/audio_analysis.h"
#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

// Every piece of script here ends in a newline, so pieces can be joined by plain concatenation;
// one that lacked it would run its last command into the next.
constexpr char kSkipPauses[] = "key space\nwait 2\nkey space\nwait 1\n";
// OPEN lists the songs of the program's directory; Enter takes the first.
constexpr char kOpenAndPlayFirstSong[] =
    "key alt-f\nwait 1\nkey enter\nwait 1\nkey enter\nwait 1\nkey alt-f down down enter\n";

// Reads in binary, so comparisons are byte for byte. A file that cannot be opened gives an empty
// string, not an error.
std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(FirstRun, TheBuildDirectoryHoldsTheFontTheSongsAndAnFmSounderTxt) {
  const fs::path build = KIVOPLAY_BUILD_DIR;
  // EXPECT, not ASSERT, so one run reports each missing name.
  for (const char* name :
       {"kivoplay", "tessary.fon", "MELODY.KV1", "RAINSONG.KV1", "sounder.txt", "kivoplay.1"}) {
    EXPECT_TRUE(fs::is_regular_file(build / name)) << name;
  }
  const std::string device = FileText(build / "sounder.txt");
  // The comparison is exact: "2" followed by a newline would also skip. The skip leaves only the
  // listening part undone, since the file checks above have already run.
  if (device != "2") {
    GTEST_SKIP() << "build/sounder.txt now holds '" << device
                 << "', a choice made since the build wrote 2";
  }
  // Started from elsewhere, it finds its songs with no path typed, and is heard.
  TempDir dir;
  ProgramOptions options;
  // The working directory is a fresh one without songs, so a song that OPEN lists there must come
  // from the program's own directory.
  options.working_directory = dir.path();
  options.env = {{"KIVOPLAY_AUDIO", "wav:" + (dir.path() / "first.wav").string()}};
  options.script =
      std::string(kSkipPauses) + kOpenAndPlayFirstSong + "wait 1500\nkey esc\nwait 1\nkey esc y\n";
  const ProgramRun run = testing_support::RunProgram(options);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Starts at 0 so that a reading which never sets the rate stops at the ASSERT below.
  int rate_hz = 0;
  const std::vector<float> samples = audio_test::ReadMono(dir.path() / "first.wav", &rate_hz);
  ASSERT_GT(rate_hz, 0);
  // Root mean square over the whole recording, summed in double so that small squares are not lost
  // in a large float total. Samples 0.03 and -0.04 give energy 0.0025, mean 0.00125 and an rms of
  // about 0.035, which passes; silence gives 0. An empty recording is set to 0 to avoid dividing
  // by zero, and so fails too.
  double energy = 0.0;
  for (const float s : samples) energy += static_cast<double>(s) * s;
  const double rms = samples.empty() ? 0.0 : std::sqrt(energy / samples.size());
  EXPECT_GT(rms, 0.01) << "the first song plays on the FM synthesizer";
}

TEST(FirstRun, TheBuildWritesSounderTxtOnlyWhereThereIsNone) {
  TempDir dir;
  const fs::path script = fs::path(KIVOPLAY_SOURCE_DIR) / "cmake" / "write_if_missing.cmake";
  // Runs the build's script by itself and returns what system() gives, 0 when cmake succeeded. The
  // -D definitions must stand before -P for the script to see them.
  const auto write = [&](const fs::path& file) {
    const std::string command = "cmake -DFILE=" + file.string() + " -DTEXT=2 -P " + script.string();
    return std::system(command.c_str());
  };
  ASSERT_EQ(write(dir.path() / "sounder.txt"), 0);
  EXPECT_EQ(FileText(dir.path() / "sounder.txt"), "2");
  // The text differs from the "2" that is offered, so an overwrite would show. The temporary
  // stream closes at the end of the statement, before cmake reads the file.
  std::ofstream(dir.path() / "chosen.txt", std::ios::binary) << "1";
  ASSERT_EQ(write(dir.path() / "chosen.txt"), 0);
  EXPECT_EQ(FileText(dir.path() / "chosen.txt"), "1");
}

TEST(FirstRun, WithNoSoundDeviceOneLineSaysSoAndSongsPlaySilently) {
  TempDir dir;
  ProgramOptions options;
  // A driver name SDL does not know makes opening sound fail even on a machine with a working
  // card.
  options.env = {{"KIVOPLAY_AUDIO", "sdl"},
                 {"SDL_AUDIODRIVER", "no-such-driver"},
                 {"KIVOPLAY_TRACE", (dir.path() / "trace.txt").string()}};
  options.script =
      std::string(kSkipPauses) + kOpenAndPlayFirstSong + "wait 300\nkey esc\nwait 1\nkey esc y\n";
  const ProgramRun run = testing_support::RunProgram(options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(Lines(run.err), 1u) << run.err;
  EXPECT_NE(run.err.find("no sound device"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("silently"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Release 3.3"), std::string::npos);
  // With no recording to listen to, the traced FM writes are the evidence that the song was still
  // played.
  std::size_t fm_writes = 0;
  for (const auto& line : testing_support::ReadTrace(dir.path() / "trace.txt")) {
    if (line.kind == "fm") ++fm_writes;
  }
  EXPECT_GT(fm_writes, 100u) << "the song was played";
}

TEST(FirstRun, LibrariesWriteNothingOnStandardError) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
  };
  const Case cases[] = {
      // Looking for a display where there is none, with no XDG_RUNTIME_DIR.
      {"no display", {}, {"KIVOPLAY_VIDEO", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}},
      {"ALSA", {{"KIVOPLAY_AUDIO", "sdl"}, {"SDL_AUDIODRIVER", "alsa"}}, {"XDG_RUNTIME_DIR"}},
      {"PulseAudio",
       {{"KIVOPLAY_AUDIO", "sdl"}, {"SDL_AUDIODRIVER", "pulseaudio"}},
       {"XDG_RUNTIME_DIR"}},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    options.env = c.env;
    // Removes variables that the tester's own desktop session may have set, which would otherwise
    // decide what the libraries find.
    options.unset_env = c.unset;
    options.script = std::string(kSkipPauses) + "key esc y\n";
    const ProgramRun run = testing_support::RunProgram(options);
    EXPECT_EQ(run.exit_code, 0) << c.what;
    // At most the program's own line about the sound device.
    EXPECT_LE(Lines(run.err), 1u) << c.what << ": " << run.err;
    // Silence is accepted, as sound may work on this machine. rfind with position 0 can match only
    // at the start, so it tests for a prefix.
    if (!run.err.empty()) {
      EXPECT_EQ(run.err.rfind("kivoplay: no sound device", 0), 0u) << c.what << ": " << run.err;
    }
  }
}

}  // namespace
