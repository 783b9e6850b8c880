#include "host/printer/cups_reach.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

// A scheduler that is down answers at once; one on a host that is gone
// would hold the run up for minutes without a limit.
constexpr int kConnectTimeoutMs = 5000;

// 0, or the error of connecting to address.
int ConnectError(const http_addr_t& address) {
  const int fd = ::socket(address.addr.sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errno;
  int error = 0;
  if (::connect(fd, &address.addr, static_cast<socklen_t>(httpAddrLength(&address))) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd waiting{fd, POLLOUT, 0};
      socklen_t size = sizeof error;
      if (::poll(&waiting, 1, kConnectTimeoutMs) != 1) {
        error = ETIMEDOUT;
      } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
      }
    }
  }
  ::close(fd);
  return error;
}

std::string SchedulerAddress() {
  const std::string server = cupsServer();
  return server.front() == '/' ? server : server + ":" + std::to_string(ippPort());
}

}  // namespace

std::string CupsSchedulerProblem() {
  const std::string port = std::to_string(ippPort());
  http_addrlist_t* addresses = httpAddrGetList(cupsServer(), AF_UNSPEC, port.c_str());
  if (addresses == nullptr) return "the CUPS server " + SchedulerAddress() + " cannot be found";
  int error = 0;
  for (const http_addrlist_t* a = addresses; a != nullptr; a = a->next) {
    error = ConnectError(a->addr);
    if (error == 0) break;
  }
  httpAddrFreeList(addresses);
  if (error == 0) return {};
  return "the CUPS scheduler at " + SchedulerAddress() + " cannot be reached (" +
         std::strerror(error) + ")";
}

}  // namespace host
