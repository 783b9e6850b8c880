#include "host/printer/printer_escp.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kReady = 0x90;
constexpr std::uint8_t kBusy = 0x10;
constexpr std::uint8_t kFault = 0x08;  // I/O error
constexpr std::uint8_t kPaperOut = 0x20;

// Bytes gathered before they are handed to the writer, and how many may wait
// for it: about five bands, as much as a printer's own buffer holds.
constexpr std::size_t kStagedBytes = 1024;
constexpr std::size_t kQueueLimit = 4096;
// How long one offer of a byte waits for room before the BIOS hears "busy".
constexpr auto kRoomWait = std::chrono::milliseconds(2);
// A device that takes nothing: how often it is tried again, when that is
// worth a warning, and how long the end of the run waits for it.
constexpr auto kRetryPause = std::chrono::milliseconds(2);
constexpr auto kStallWarning = std::chrono::seconds(5);
constexpr auto kCloseGrace = std::chrono::seconds(10);
// How long initialising waits for the writer to drop a failed printout.
constexpr auto kLetGoWait = std::chrono::milliseconds(200);

bool IsCharacterDevice(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

void Warn(const std::string& text) { std::fprintf(stderr, "kivoplay: LPT1: %s\n", text.c_str()); }

std::string Hex(std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

EscpPrinter::EscpPrinter(std::filesystem::path path, WriteFailures& failures)
    : path_(std::move(path)), device_(IsCharacterDevice(path_)), failures_(failures) {
  staged_.reserve(kStagedBytes);
  writer_ = std::thread([this] { writer_loop(); });
}

EscpPrinter::~EscpPrinter() { close(); }

int EscpPrinter::ensure_open() {
  if (fd_ >= 0) return 0;
  int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
  // The run's first printout makes the file new; later ones are added to it.
  if (!device_) flags |= O_CREAT | (file_made_ ? O_APPEND : O_TRUNC);
  const int fd = ::open(path_.c_str(), flags, 0666);
  if (fd < 0) return errno;
  if (device_) {
    struct stat st {};
    const bool parallel = ::fstat(fd, &st) == 0 && major(st.st_rdev) == LP_MAJOR;
    device_kind_ = parallel ? LpDeviceKind::kParallel : LpDeviceKind::kOther;
  }
  file_made_ = true;
  std::lock_guard lock(mutex_);
  fd_ = fd;
  return 0;
}

std::uint8_t EscpPrinter::device_status() {
  open_error_ = ensure_open();
  if (open_error_ != 0) return kFault;
  int lp_status = 0;
  if (::ioctl(fd_, LPGETSTATUS, &lp_status) == 0) return BiosStatusOfLp(lp_status, device_kind_);
  // A device without printer status lines (a tty, /dev/null) takes bytes.
  return errno == ENOTTY || errno == EINVAL ? kReady : kFault;
}

std::uint8_t EscpPrinter::status(pc::Cycles now) {
  (void)now;
  if (closed_) return kFault;
  if (failed_) return kFault;
  return device_ ? device_status() : kReady;
}

// DM PRINT asks for the status, initialises a printer that is not ready and
// gives up when it still is not: only then is its printout known to be lost.
std::uint8_t EscpPrinter::initialise(pc::Cycles now) {
  if (device_ && !closed_) {
    // A device that failed (unplugged, say) is opened afresh once the
    // writer has let go of it; after a failure it lets go at once.
    std::unique_lock lock(mutex_);
    if (failed_) room_.wait_for(lock, kLetGoWait, [this] { return !writing_ && queue_.empty(); });
    if (failed_ && !writing_ && queue_.empty()) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      failed_ = false;
      staged_.clear();
    }
  }
  const std::uint8_t result = status(now);
  if (!closed_ && !BiosStatusReady(result)) warn_not_ready(result);
  return result;
}

void EscpPrinter::warn_not_ready(std::uint8_t status) {
  std::string why = "offline";
  if (failed_ && !device_) {
    why = "writing it failed earlier in this run";
  } else if (open_error_ != 0) {
    why = std::strerror(open_error_);
  } else if (status & kPaperOut) {
    why = "out of paper";
  } else if (status & kFault) {
    why = "I/O error";
  }
  Warn(path_.string() + " is not ready (status " + Hex(status) + ": " + why +
       "); nothing is printed");
}

std::uint8_t EscpPrinter::print(pc::Cycles now, std::uint8_t byte) {
  (void)now;
  if (closed_ || failed_) return kFault;
  if (const int error = ensure_open(); error != 0) {
    fail(std::string("cannot open it: ") + std::strerror(error));
    return kFault;
  }
  if (staged_.size() >= kStagedBytes && !hand_over(kRoomWait)) return failed_ ? kFault : kBusy;
  staged_.push_back(byte);
  return kReady;
}

void EscpPrinter::idle(pc::Cycles now) {
  (void)now;
  if (!staged_.empty()) hand_over(std::chrono::milliseconds(0));
}

bool EscpPrinter::hand_over(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const auto has_room = [this] { return failed_ || queue_.size() < kQueueLimit; };
  if (!has_room() && !room_.wait_for(lock, wait, has_room)) return false;
  if (failed_) {
    staged_.clear();
    return false;
  }
  queue_.insert(queue_.end(), staged_.begin(), staged_.end());
  staged_.clear();
  wake_writer_.notify_one();
  return true;
}

void EscpPrinter::close() {
  if (closed_) return;
  closed_ = true;
  {
    std::lock_guard lock(mutex_);
    if (!failed_) queue_.insert(queue_.end(), staged_.begin(), staged_.end());
    staged_.clear();
    stop_ = true;
    close_started_ = Clock::now();
  }
  wake_writer_.notify_one();
  if (writer_.joinable()) writer_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void EscpPrinter::fail(const std::string& reason) {
  // Told before the lock is let go: whoever sees the fault in the status
  // finds the line already written.
  std::lock_guard lock(mutex_);
  if (failed_) return;
  failed_ = true;
  queue_.clear();
  room_.notify_all();
  failures_.report_each("the printer output", path_.native(), reason,
                        "the rest of this printout is lost");
}

void EscpPrinter::writer_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_writer_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::vector<std::uint8_t> batch;
    batch.swap(queue_);
    writing_ = true;
    const bool drop = failed_;
    room_.notify_all();
    lock.unlock();
    if (!drop) write_all(batch);
    lock.lock();
    writing_ = false;
    room_.notify_all();
  }
}

bool EscpPrinter::write_all(const std::vector<std::uint8_t>& batch) {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    fd = fd_;
  }
  std::size_t done = 0;
  auto last_progress = Clock::now();
  bool stall_warned = false;
  while (done < batch.size()) {
    const ssize_t n = ::write(fd, batch.data() + done, batch.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      last_progress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      std::unique_lock lock(mutex_);
      const auto stalled = Clock::now() - last_progress;
      // At the end of the run a printer that still takes nothing gets a last
      // grace, counted from then.
      if (stop_ && Clock::now() - std::max(last_progress, close_started_) > kCloseGrace) {
        const std::size_t lost = batch.size() - done + queue_.size();
        failed_ = true;
        queue_.clear();
        lock.unlock();
        failures_.report_each(
            "the printer output", path_.native(),
            "it took nothing for " +
                std::to_string(
                    std::chrono::duration_cast<std::chrono::seconds>(kCloseGrace).count()) +
                " s at the end of the run",
            std::to_string(lost) + " bytes were not printed");
        return false;
      }
      wake_writer_.wait_for(lock, kRetryPause);
      lock.unlock();
      if (!stall_warned && stalled > kStallWarning) {
        stall_warned = true;
        Warn(path_.string() + " takes no bytes (offline or out of paper?); printing waits for it");
      }
      continue;
    }
    fail(std::strerror(n < 0 ? errno : EIO));
    return false;
  }
  return true;
}

}  // namespace host
