#pragma once
// The device trace written to a file, one event a line. Lines leave in
// blocks of whole lines, so a killed process leaves a file that ends with a
// whole line; a write that fails (a full disk, a file size limit) is
// reported and the trace ends with the last whole line that reached it.

#include <filesystem>
#include <memory>
#include <string>

#include "host/write_failures.h"
#include "pc/host_interfaces.h"

namespace host {

class TraceFile final : public pc::TraceSink {
 public:
  // Null when the file cannot be created.
  static std::unique_ptr<TraceFile> Create(const std::filesystem::path& path,
                                           WriteFailures& failures);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void write_line(std::string_view line) override;
  // Writes out the lines held so far.
  void flush();

 private:
  TraceFile(int fd, std::filesystem::path path, WriteFailures& failures);
  // done: the bytes of the block that did reach the file.
  void fail(int error, std::size_t done);

  int fd_ = -1;
  std::filesystem::path path_;
  WriteFailures& failures_;
  std::string pending_;
  // Bytes in the file, all of them whole lines.
  long long written_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace host
