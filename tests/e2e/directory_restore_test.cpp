// The drive and directory current at start are current again at exit, and
// the program's own directory is where it looks for its files meanwhile.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "host/input/key_script.h"
#include "pc/machine.h"
#include "pc/services/bios.h"
#include "shell/startup.h"
#include "support/program_run.h"

namespace {

void Quiet(std::string_view) {}

// Runs the program in a child process, whose globals start fresh; the
// child's exit status is the number of failed checks.
int RunAndCheckInChild(const std::filesystem::path& root) {
  std::istringstream keys("key space\nwait 2\nkey space\nwait 1\nkey esc y\n");
  auto parsed = host::ParseKeyScript(keys, "keys");
  host::KeyScript script(std::get<std::vector<host::ScriptCommand>>(parsed));

  pc::MachineConfig config;
  // C: is "/": it holds the program and the directory current at start,
  // so the program's move to its own directory changes C:'s directory.
  config.program_path = std::filesystem::path(KIVOPLAY_BUILD_DIR) / "kivoplay";
  config.start_directory = root / "SONGS" / "OLD";
  pc::MachineHost host;
  host.inputs.push_back(&script);
  host.write_stdout = &Quiet;
  pc::Machine machine(config, host);

  int failures = 0;
  const auto check = [&failures](bool ok, const char* what) {
    if (!ok) {
      std::fprintf(stderr, "failed: %s\n", what);
      ++failures;
    }
  };
  const std::string start_path = machine.drives().current_path();
  check(start_path.size() > 3 && start_path.substr(start_path.size() - 10) == "\\SONGS\\OLD",
        "start directory");
  const std::uint8_t start_mode = pc::BiosGetVideoMode();

  std::string program = machine.dos_program_path();
  char* argv[] = {program.data(), nullptr};
  try {
    KivoPlayMain(1, argv);
  } catch (const pc::ProcessExit& exit) {
    check(exit.code == 0, "exit code 0");
  }
  check(machine.drives().current_path() == start_path, "start directory again");
  check(pc::BiosGetVideoMode() == start_mode, "start video mode");
  return failures;
}

TEST(DirectoryRestore, TheStartDriveAndDirectoryAreCurrentAgainAtExit) {
  testing_support::TempDir root;
  std::filesystem::create_directories(root.path() / "SONGS" / "OLD");
  const pid_t pid = fork();
  if (pid == 0) _exit(RunAndCheckInChild(root.path()));
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
