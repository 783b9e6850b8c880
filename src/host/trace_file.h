#pragma once
// The device trace written to a file, one event a line. Lines leave in whole
// blocks, so the file always ends with a whole line: when the process is
// killed, and when a write fails (a full disk, a file size limit), which is
// reported and ends the trace where its last whole block stands.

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
  void fail(int error);

  int fd_ = -1;
  std::filesystem::path path_;
  WriteFailures& failures_;
  std::string pending_;
  // Bytes of whole lines in the file.
  long long written_bytes_ = 0;
  bool failed_ = false;
};

}  // namespace host
