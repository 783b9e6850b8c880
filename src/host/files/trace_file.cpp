#include "host/files/trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/write_all.h"

namespace host {
namespace {

// Traces run to millions of lines: they leave in blocks of about this size.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

std::unique_ptr<TraceFile> TraceFile::Create(const std::filesystem::path& path,
                                             WriteFailures& failures) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TraceFile>(new TraceFile(fd, path, failures));
}

TraceFile::TraceFile(int fd, std::filesystem::path path, WriteFailures& failures)
    : fd_(fd), path_(std::move(path)), failures_(failures) {
  pending_.reserve(kBlockBytes + 128);
}

TraceFile::~TraceFile() {
  flush();
  ::close(fd_);
}

void TraceFile::write_line(std::string_view line) {
  if (failed_) return;
  pending_.append(line);
  pending_.push_back('\n');
  if (pending_.size() >= kBlockBytes) flush();
}

void TraceFile::flush() {
  if (failed_ || pending_.empty()) return;
  const WriteAllResult written = WriteAll(fd_, pending_.data(), pending_.size());
  if (written.error != 0) {
    fail(written.error, written.done);
    return;
  }
  written_bytes_ += static_cast<long long>(written.done);
  pending_.clear();
}

void TraceFile::fail(int error, std::size_t done) {
  failed_ = true;
  // The file keeps the whole lines that made it; a line cut short goes
  // (devices and pipes cannot be cut, and need not be).
  const std::size_t last_newline = pending_.rfind('\n', done == 0 ? 0 : done - 1);
  if (done > 0 && last_newline != std::string::npos) {
    written_bytes_ += static_cast<long long>(last_newline + 1);
  }
  pending_.clear();
  if (::ftruncate(fd_, static_cast<off_t>(written_bytes_)) == 0) {
    ::lseek(fd_, static_cast<off_t>(written_bytes_), SEEK_SET);
  }
  failures_.report("the trace", path_, std::strerror(error));
}

}  // namespace host
