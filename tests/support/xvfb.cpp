#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace testsupport {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);

std::string FindXvfb() {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0) return dir + "/Xvfb";
  }
  return {};
}

}  // namespace

bool Xvfb::Installed() { return !FindXvfb().empty(); }

Xvfb::Xvfb() {
  if (const char* display = std::getenv("DISPLAY")) previous_display_ = display;

  // The server picks a free display itself and writes its number to this
  // pipe once it accepts connections.
  int fds[2] = {-1, -1};
  if (pipe(fds) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string program = FindXvfb();
  const std::string fd_text = std::to_string(fds[1]);
  // -noreset: a keyboard layout set by a client that then leaves stays.
  // -ardelay: a test's key held down longer than usual on a busy machine
  // must not repeat.
  const char* argv[] = {"Xvfb",     "-displayfd",   fd_text.c_str(), "-screen",
                        "0",        "1600x1200x24", "-nolisten",     "tcp",
                        "-noreset", "-ardelay",     "60000",         nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    // The server goes with the test process, also when that is killed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(program.c_str(), const_cast<char**>(argv));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    error_ = std::string("cannot start Xvfb: ") + std::strerror(errno);
    return;
  }
  pid_ = pid;

  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (number.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      error_ = "Xvfb did not start in time";
      break;
    }
    pollfd waiting{fds[0], POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[32];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) {
      error_ = "Xvfb stopped before taking connections";
      break;
    }
    number.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (!error_.empty()) {
    stop();
    return;
  }
  display_.assign(1, ':');
  display_ += number.substr(0, number.find('\n'));
  setenv("DISPLAY", display_.c_str(), 1);
}

Xvfb::~Xvfb() {
  stop();
  if (previous_display_) {
    setenv("DISPLAY", previous_display_->c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

void Xvfb::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace testsupport
