// Start to main loop, and drawing the title screen.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "pc/machine.h"
#include "shell/shell_reset.h"
#include "shell/title_screen.h"

namespace {

// The whole program, headless: start-up with both pauses ended by a key, the
// main screen, and quitting.
void BM_StartToMainLoopAndQuit(benchmark::State& state) {
  const auto script = std::filesystem::temp_directory_path() / "kivoplay-bench-keys.txt";
  // The stream closes with this statement, so the script is complete before a child opens it.
  std::ofstream(script) << "key space\nwait 2\nkey space\nwait 1\nkey esc y\n";
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("KIVOPLAY_VIDEO", "headless", 1);
      setenv("KIVOPLAY_KEYS", script.c_str(), 1);
      // Sends the child's output away so that it does not mix with the benchmark's report.
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execl(KIVOPLAY_BINARY, KIVOPLAY_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit status means something only after a normal exit, so that is tested first. A failed
    // exec shows up here as 127.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("program failed");
  }
  // Waits until the loop is over because every child reads the same script.
  std::filesystem::remove(script);
}
BENCHMARK(BM_StartToMainLoopAndQuit)->Unit(benchmark::kMillisecond);

void BM_DrawTitleScreen(benchmark::State& state) {
  pc::MachineConfig config;
  // The drawing calls take no machine argument, so one must exist before the first of them and
  // outlive the last.
  pc::Machine machine(config, pc::MachineHost{});
  ResetProgram();
  GfxSetVideoMode(kGfxMode640x480x16);
  ScaleX = 1.0f;
  ScaleY = 1.0f;
  const std::string fonts = std::string("C:") + KIVOPLAY_BUILD_DIR + "/tessary.fon";
  GfxRegisterFonts(fonts.c_str());
  // Set-up stays outside the loop; each pass draws over the screen the last one left.
  for (auto _ : state) DrawTitleScreen();
  GfxUnregisterFonts();
}
BENCHMARK(BM_DrawTitleScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
