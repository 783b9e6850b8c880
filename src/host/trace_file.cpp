#include "host/trace_file.h"

namespace host {

std::unique_ptr<TraceFile> TraceFile::Create(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return nullptr;
  // Traces run to millions of lines: write them in large blocks.
  std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  return std::unique_ptr<TraceFile>(new TraceFile(file));
}

TraceFile::~TraceFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void TraceFile::write_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
}

void TraceFile::flush() { std::fflush(file_); }

}  // namespace host
