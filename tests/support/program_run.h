#pragma once
// Runs the real kivoplay binary headless with a key script, as a user would.

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exit_code = -1;  // -1 when it did not end in time or was killed
  int killed_by = 0;   // the signal that ended it, 0 none
  std::string out;     // standard output
  std::string err;     // standard error
};

struct ProgramOptions {
  std::string script;                       // key script text; none when empty
  std::map<std::string, std::string> env;   // KIVOPLAY_* settings on top
  std::vector<std::string> unset_env;       // variables taken away after those
  std::vector<std::string> args;            // after the program name
  std::filesystem::path working_directory;  // the test's own when empty
  std::filesystem::path binary;             // the built program when empty
  int timeout_seconds = 120;
  int interrupt_after_ms = 0;     // Ctrl-C in the terminal after this long; 0 never
  int interrupt_signal = SIGINT;  // what is sent after interrupt_after_ms
  // RLIMIT_FSIZE of the run (ulimit -f, in bytes); 0 none.
  std::uint64_t file_size_limit_bytes = 0;
  // Run as the unprivileged user nobody when the tests run as root, so that
  // file permissions hold for the program.
  bool unprivileged = false;
};

// A fresh directory for one test, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

ProgramRun RunProgram(const ProgramOptions& options);

// What a shell command writes on standard output (xdotool, xprop and the like).
std::string CommandOutput(const std::string& command);

// A copy of the program with its font file in a directory of the test's own,
// so tests can give it its own sounder.txt or take its font away.
std::filesystem::path InstallProgramCopy(const std::filesystem::path& dir, bool with_fonts = true);
// The same with the sample songs beside it and, unless sounder is empty, a
// sounder.txt holding it.
std::filesystem::path InstallProgramWithSongs(const std::filesystem::path& dir,
                                              const std::string& sounder);

}  // namespace testing_support
