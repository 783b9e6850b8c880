/*
 * Starts a private cupsd for a test and drives it. The constructor checks the prerequisites,
 * writes the configuration, forks the daemon and waits until its port answers; only then does it
 * set pid_ and started_ and point CUPS clients at it. A failure on the way leaves pid_ at -1 and
 * the reason in why_not_. After a successful start, admin() and add_queue() work through
 * command-line tools, while job_documents() reads the spool directly.
 */
#include "support/cups_scheduler.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";

bool CanConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::string Tail(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  const std::string text = out.str();
  // Keeps the last 600 bytes, where a log's final errors are; a file that cannot be opened gives
  // an empty string.
  return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

}  // namespace

// Binds to port 0 so that the kernel picks a free port, then reads the number back with
// getsockname. Gives 0 when a step fails.
int FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

CupsScheduler::CupsScheduler() {
  namespace fs = std::filesystem;
  if (!fs::exists(kCupsd)) {
    why_not_ = std::string(kCupsd) + " is not installed (Debian package cups-daemon)";
    return;
  }
  if (::geteuid() != 0) {
    why_not_ = "a scheduler of one's own runs only as root here";
    return;
  }
  const group* lp = ::getgrnam("lp");
  if (lp == nullptr) {
    why_not_ = "there is no group lp";
    return;
  }
  port_ = FreeLoopbackPort();
  const fs::path root = dir_.path();
  // The configuration below names lp as the user for the scheduler's helpers, and that user must
  // be able to pass through this directory to reach the spool.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log"}) {
    fs::create_directories(root / sub);
    if (std::string(sub) != "conf" && std::string(sub) != "log") {
      if (::chown((root / sub).c_str(), 0, lp->gr_gid) != 0) {
        why_not_ = "cannot give the spool to the group lp";
        return;
      }
      fs::permissions(root / sub, fs::perms::owner_all | fs::perms::group_all);
    }
  }
  // PreserveJobFiles keeps printed documents in the spool, where job_documents() looks for them.
  // The open policy lets lpadmin work without a password. The unnamed stream closes at the end of
  // the statement, so the file is complete before the fork.
  std::ofstream(root / "conf" / "cupsd.conf")
      << "Listen 127.0.0.1:" << port_ << "\n"
      << "LogLevel warn\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\n"
      << "DefaultShared No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
      << "PreserveJobHistory Yes\n"
      << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n"
      << "</Policy>\n";
  // FileDevice allows the file: destinations that add_queue() sets up.
  std::ofstream(root / "conf" / "cups-files.conf")
      << "User lp\nGroup lp\nSystemGroup lpadmin\nFileDevice Yes\n"
      << "ServerRoot " << (root / "conf").string() << "\n"
      << "RequestRoot " << (root / "spool").string() << "\n"
      << "TempDir " << (root / "spool" / "tmp").string() << "\n"
      << "CacheDir " << (root / "cache").string() << "\n"
      << "StateDir " << (root / "state").string() << "\n"
      << "Printcap " << (root / "state" / "printcap").string() << "\n"
      << "ErrorLog " << (root / "log" / "error_log").string() << "\n"
      << "AccessLog " << (root / "log" / "access_log").string() << "\n"
      << "PageLog " << (root / "log" / "page_log").string() << "\n";

  const fs::path output = root / "log" / "cupsd.out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes takes its scheduler with it
    std::FILE* out = std::freopen(output.c_str(), "w", stdout);
    if (out != nullptr) ::dup2(::fileno(out), 2);
    ::execl(kCupsd, kCupsd, "-f", "-c", (root / "conf" / "cupsd.conf").c_str(), "-s",
            (root / "conf" / "cups-files.conf").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) {
    why_not_ = "cannot start cupsd";
    return;
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!CanConnect(port_)) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid || std::chrono::steady_clock::now() > give_up) {
      // A child that exited was already reaped above, so this call returns -1 and the kill is
      // skipped; 0 means it is still running after the 15 seconds.
      if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
      why_not_ = "cupsd did not start: " + Tail(output) + Tail(root / "log" / "error_log");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  pid_ = pid;
  started_ = true;
  // The variable reaches programs the test starts; the call after it covers libcups in this
  // process.
  const std::string server = "127.0.0.1:" + std::to_string(port_);
  ::setenv("CUPS_SERVER", server.c_str(), 1);
  cupsSetServer(server.c_str());
}

CupsScheduler::~CupsScheduler() {
  // started_ stays true after an early stop(), so the redirection is still undone here, and the
  // second stop() returns at once.
  if (!started_) return;
  cupsSetServer(nullptr);
  ::unsetenv("CUPS_SERVER");
  stop();
}

void CupsScheduler::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Allows 100 waits of 50 ms, about 5 seconds, for an orderly exit. Once the child is reaped, the
  // check after the loop gets -1 and skips SIGKILL.
  for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (::waitpid(pid_, &status, WNOHANG) == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

bool CupsScheduler::admin(const std::string& command) {
  const std::filesystem::path out = dir_.path() / "log" / "admin.out";
  // The command reaches the shell as written, so the caller quotes its own arguments.
  const std::string line = "CUPS_SERVER=127.0.0.1:" + std::to_string(port_) + " " + command +
                           " >'" + out.string() + "' 2>&1";
  if (std::system(line.c_str()) == 0) return true;
  why_not_ = command + ": " + Tail(out);
  return false;
}

bool CupsScheduler::add_queue(const std::string& name) {
  return admin("lpadmin -p " + name + " -E -v 'file:" + (dir_.path() / "state" / name).string() +
               "'");
}

std::vector<std::filesystem::path> CupsScheduler::job_documents() const {
  std::vector<std::filesystem::path> documents;
  // With the error code, a spool that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path() / "spool", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 1 && name[0] == 'd') documents.push_back(entry.path());
  }
  // Directory order is arbitrary; CUPS pads job numbers with zeros, so name order is job order.
  std::sort(documents.begin(), documents.end());
  return documents;
}

}  // namespace testing_support
