#pragma once
// LPT1 as a raw ESC/P stream: to a file, made new at the run's first byte
// and added to by every later printout of the run, as paper piles up; or to
// a printer device such as /dev/lp0 or /dev/usb/lp0, whose status lines
// say whether it is ready.
//
// The bytes go out on a writer thread of their own, so a printer that takes
// them slowly keeps the machine waiting only while a small buffer is full,
// and the machine stays alive meanwhile.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/printer/lp_status.h"
#include "host/write_failures.h"
#include "pc/host_interfaces.h"

namespace host {

class EscpPrinter final : public pc::PrinterPort {
 public:
  // A write that fails is reported to failures.
  EscpPrinter(std::filesystem::path path, WriteFailures& failures);
  ~EscpPrinter() override;
  EscpPrinter(const EscpPrinter&) = delete;
  EscpPrinter& operator=(const EscpPrinter&) = delete;

  std::uint8_t status(pc::Cycles now) override;
  std::uint8_t initialise(pc::Cycles now) override;
  std::uint8_t print(pc::Cycles now, std::uint8_t byte) override;
  void idle(pc::Cycles now) override;
  void close() override;

 private:
  void writer_loop();
  // Writes one batch; false when the destination failed.
  bool write_all(const std::vector<std::uint8_t>& batch);
  // The staged bytes join the queue if it has room within wait.
  bool hand_over(std::chrono::milliseconds wait);
  // Opens the destination when it is not open; 0, or the error.
  int ensure_open();
  std::uint8_t device_status();
  void fail(const std::string& reason);
  void warn_not_ready(std::uint8_t status);

  const std::filesystem::path path_;
  const bool device_;
  WriteFailures& failures_;
  LpDeviceKind device_kind_ = LpDeviceKind::kOther;

  // Main flow only.
  std::vector<std::uint8_t> staged_;
  bool file_made_ = false;
  bool closed_ = false;
  int open_error_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_writer_;
  std::condition_variable room_;
  std::vector<std::uint8_t> queue_;
  int fd_ = -1;                      // set by the main flow only
  std::atomic<bool> failed_{false};  // the destination failed; bytes are dropped
  bool writing_ = false;             // the writer holds a batch
  bool stop_ = false;
  std::chrono::steady_clock::time_point close_started_{};
  std::thread writer_;
};

}  // namespace host
