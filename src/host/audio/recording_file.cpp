#include "host/audio/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "host/audio/flac_cut.h"
#include "host/files/write_all.h"

namespace host {

RecordingFile::RecordingFile(const std::filesystem::path& path, std::uint32_t rate_hz,
                             WriteFailures& failures)
    : path_(path), failures_(failures) {
  const auto extension = path.extension();
  flac_ = extension == ".flac" || extension == ".FLAC";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    throw std::runtime_error("cannot write the audio file " + path.string() + ": " +
                             std::strerror(errno));
  }
  SF_VIRTUAL_IO io{&Length, &Seek, &Read, &Write, &Tell};
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate_hz);
  info.channels = 1;
  info.format = (flac_ ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, this);
  // The header goes out whole now: a WAV's first one has placeholder sizes,
  // and FLAC's metadata would wait for the first samples. Every later write
  // then appends whole blocks to a file already valid.
  if (file != nullptr) sf_command(file, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  // A header that could not be written makes no file at all.
  if (file == nullptr || failed_) {
    const std::string reason = error_ != 0 ? std::strerror(error_) : sf_strerror(nullptr);
    if (file != nullptr) sf_close(file);
    ::close(fd_);
    throw std::runtime_error("cannot write the audio file " + path.string() + ": " + reason);
  }
  file_ = file;
  if (!flac_) sf_command(file_, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
}

RecordingFile::~RecordingFile() { close(); }

bool RecordingFile::write(const std::int16_t* samples, std::size_t count) {
  if (file_ == nullptr || failed_) return false;
  sf_write_short(file_, samples, static_cast<sf_count_t>(count));
  return !failed_;
}

void RecordingFile::close() {
  if (file_ == nullptr) return;
  sf_close(file_);
  file_ = nullptr;
  if (failed_ && flac_) CloseCutFlac(fd_);
  ::close(fd_);
  fd_ = -1;
}

sf_count_t RecordingFile::Length(void* self) {
  struct stat st {};
  return ::fstat(static_cast<RecordingFile*>(self)->fd_, &st) == 0 ? st.st_size : -1;
}

sf_count_t RecordingFile::Seek(sf_count_t offset, int whence, void* self) {
  return ::lseek(static_cast<RecordingFile*>(self)->fd_, offset, whence);
}

sf_count_t RecordingFile::Read(void* data, sf_count_t bytes, void* self) {
  const ssize_t n =
      ::read(static_cast<RecordingFile*>(self)->fd_, data, static_cast<size_t>(bytes));
  return n < 0 ? 0 : n;
}

sf_count_t RecordingFile::Write(const void* data, sf_count_t bytes, void* self) {
  return static_cast<RecordingFile*>(self)->write_bytes(data, bytes);
}

sf_count_t RecordingFile::Tell(void* self) {
  return ::lseek(static_cast<RecordingFile*>(self)->fd_, 0, SEEK_CUR);
}

// libsndfile hands over a whole block (a header, a run of samples, a FLAC
// frame or metadata block) per call: a call that cannot be written in full
// is taken back whole.
sf_count_t RecordingFile::write_bytes(const void* data, sf_count_t bytes) {
  const off_t start = ::lseek(fd_, 0, SEEK_CUR);
  if (failed_) {
    // Headers brought up to date in place still go; nothing grows the file.
    return start >= 0 && start + bytes <= Length(this)
               ? ::write(fd_, data, static_cast<size_t>(bytes))
               : 0;
  }
  const WriteAllResult written = WriteAll(fd_, data, static_cast<std::size_t>(bytes));
  if (written.error == 0) return bytes;
  error_ = written.error;
  failed_ = true;
  if (start >= 0 && ::ftruncate(fd_, start) == 0) ::lseek(fd_, start, SEEK_SET);
  // A failure while the file is being created is the constructor's to tell.
  if (file_ != nullptr) failures_.report("the recording", path_, std::strerror(error_));
  return 0;
}

}  // namespace host
