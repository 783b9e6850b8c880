#pragma once
// A WAV or FLAC recording written through libsndfile onto a file of our own.
// The WAV header is brought up to date with every block, so a run killed
// outright leaves a file every reader takes up to its last block. A write
// that fails cuts the file back to its last whole block, is reported once,
// and the file is closed valid up to there; nothing more is written.

#include <sndfile.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "host/write_failures.h"

namespace host {

class RecordingFile {
 public:
  // FLAC when the name ends in .flac, otherwise WAV; 16-bit mono. Throws
  // std::runtime_error naming the file when it cannot be created.
  RecordingFile(const std::filesystem::path& path, std::uint32_t rate_hz, WriteFailures& failures);
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // False once a write has failed.
  bool write(const std::int16_t* samples, std::size_t count);
  void close();
  bool failed() const { return failed_; }

 private:
  static sf_count_t Length(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* data, sf_count_t bytes, void* self);
  static sf_count_t Write(const void* data, sf_count_t bytes, void* self);
  static sf_count_t Tell(void* self);
  sf_count_t write_bytes(const void* data, sf_count_t bytes);

  std::filesystem::path path_;
  WriteFailures& failures_;
  bool flac_ = false;
  int fd_ = -1;
  SNDFILE* file_ = nullptr;
  bool failed_ = false;
  int error_ = 0;
};

}  // namespace host
