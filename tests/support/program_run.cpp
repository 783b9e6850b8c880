/*
 * Installs copies of the program and runs it as a child process, collecting both output streams,
 * its exit code or the signal that ended it. RunProgram forks, sets up directory, user, limits and
 * environment in the child, and drains the pipes in the parent until both close or the deadline
 * passes. Only then does it reap the child. TempDir supplies the scratch space and removes it
 * again.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace testing_support {
namespace {

// Makes a single read, meant to follow a poll that reported the pipe ready. End of stream and a
// read error both mark the stream closed.
void ReadAvailable(int fd, std::string& into, bool& open) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
  } else {
    open = false;
  }
}

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  // The process id keeps parallel test processes apart, the random number several directories
  // within one process.
  path_ = std::filesystem::temp_directory_path() /
          ("kivoplay-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure instead of throwing, and an exception leaving a
  // destructor would end the test program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path InstallProgramCopy(const std::filesystem::path& dir, bool with_fonts) {
  const std::filesystem::path build = KIVOPLAY_BUILD_DIR;
  std::filesystem::create_directories(dir);
  const auto exe = dir / "kivoplay";
  std::filesystem::copy_file(KIVOPLAY_BINARY, exe,
                             std::filesystem::copy_options::overwrite_existing);
  if (with_fonts) {
    std::filesystem::copy_file(build / "tessary.fon", dir / "tessary.fon",
                               std::filesystem::copy_options::overwrite_existing);
  }
  return exe;
}

std::filesystem::path InstallProgramWithSongs(const std::filesystem::path& dir,
                                              const std::string& sounder) {
  const auto exe = InstallProgramCopy(dir);
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs")) {
    if (entry.path().extension() == ".KV1") {
      std::filesystem::copy_file(entry.path(), dir / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }
  if (!sounder.empty()) std::ofstream(dir / "sounder.txt") << sounder;
  return exe;
}

ProgramRun RunProgram(const ProgramOptions& options) {
  ProgramRun result;
  // Lives until the function returns, after waitpid, so the key script exists for as long as the
  // child may read it.
  TempDir scratch;
  const auto script_path = scratch.path() / "keys.txt";
  if (!options.script.empty()) std::ofstream(script_path) << options.script;

  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return result;

  const std::string binary = options.binary.empty() ? KIVOPLAY_BINARY : options.binary.string();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
      _exit(127);
    constexpr uid_t kNobody = 65534;
    // The user id must change last: once root is given up, setgroups and setgid would be refused.
    if (options.unprivileged && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(126);
    }
    if (options.file_size_limit_bytes > 0) {
      // Resource limits survive execv. A write beyond this one raises SIGXFSZ, which shows in
      // killed_by if the program leaves the signal at its default.
      const rlimit limit{options.file_size_limit_bytes, options.file_size_limit_bytes};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    // Later settings win: options.env can replace the headless video choice or the script path,
    // and unset_env removes whatever is set by then.
    setenv("KIVOPLAY_VIDEO", "headless", 1);
    // Keeps a key script in the tests' own environment from reaching a run that was given none.
    unsetenv("KIVOPLAY_KEYS");
    if (!options.script.empty()) setenv("KIVOPLAY_KEYS", script_path.c_str(), 1);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : options.unset_env) unsetenv(name.c_str());
    // The pointers borrow from binary and options.args, which stay alive until execv replaces the
    // process; execv needs the closing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails. _exit leaves without running the test program's exit handlers
    // or flushing its copied buffers.
    _exit(127);
  }
  // The parent must drop its write ends, or the pipes would never report end of stream and each
  // run would last until the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);

  bool out_open = true;
  bool err_open = true;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool timed_out = false;
  const auto started = std::chrono::steady_clock::now();
  bool interrupted = false;
  while (out_open || err_open) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    // Waking at least every 100 ms lets the interrupt and the deadline be checked while the
    // program is silent.
    poll(fds, 2, 100);
    // POLLHUP may come without data; the read then returns 0 and closes the stream, which lets the
    // loop end.
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP)))
      ReadAvailable(out_pipe[0], result.out, out_open);
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP)))
      ReadAvailable(err_pipe[0], result.err, err_open);
    if (options.interrupt_after_ms > 0 && !interrupted &&
        std::chrono::steady_clock::now() - started >
            std::chrono::milliseconds(options.interrupt_after_ms)) {
      kill(pid, options.interrupt_signal);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // SIGKILL cannot be caught, so the waitpid below does not depend on the program's
      // cooperation.
      kill(pid, SIGKILL);
      timed_out = true;
      break;
    }
  }
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // After a timeout both fields keep their defaults, -1 and 0, so a run cut off here differs from
  // one that died of its own signal.
  if (!timed_out && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (!timed_out && WIFSIGNALED(status)) result.killed_by = WTERMSIG(status);
  return result;
}

// The exit status is dropped; a command that cannot be started gives an empty string.
std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    pclose(pipe);
  }
  return out;
}

}  // namespace testing_support
