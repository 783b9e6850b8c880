#pragma once
// The device trace written to a file, one event a line.

#include <cstdio>
#include <filesystem>
#include <memory>

#include "pc/host_interfaces.h"

namespace host {

class TraceFile final : public pc::TraceSink {
 public:
  // Null when the file cannot be created.
  static std::unique_ptr<TraceFile> Create(const std::filesystem::path& path);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  void write_line(std::string_view line) override;
  void flush();

 private:
  explicit TraceFile(std::FILE* file) : file_(file) {}
  std::FILE* file_ = nullptr;
};

}  // namespace host
