#include "pc/services/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "pc/machine.h"

namespace pc {

struct DosFile {
  std::FILE* host = nullptr;
};

namespace {

// Opens a regular file only. A FIFO, a device or a socket is no file a DOS
// disk could hold, and opening one could wait for ever (a FIFO without a
// writer): such a name cannot be opened. The open does not wait, and what
// it opened is looked at before anything is read or truncated.
std::FILE* OpenRegularFile(const std::filesystem::path& path, std::string_view mode) {
  const bool plus = mode.find('+') != std::string_view::npos;
  int flags = plus ? O_RDWR : O_RDONLY;
  if (mode.front() == 'w') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT;
  if (mode.front() == 'a') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (mode.front() == 'w' && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, std::string(mode).c_str());
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

DosFile* DosOpen(const char* dos_path, const char* mode) {
  Machine& m = Machine::current();
  m.disk_lookup();
  m.sync();
  if (dos_path == nullptr || mode == nullptr) return nullptr;
  const bool creating = std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr;
  const auto host = m.drives().resolve(dos_path, !creating);
  if (!host) return nullptr;
  // Text and binary are the same on this side; DOS's CR LF is not made.
  std::string host_mode;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c != 't' && *c != 'b') host_mode.push_back(*c);
  }
  host_mode.push_back('b');
  if (host_mode.front() != 'r' && host_mode.front() != 'w' && host_mode.front() != 'a') {
    return nullptr;
  }
  std::FILE* file = OpenRegularFile(*host, host_mode);
  if (file == nullptr) return nullptr;
  return new DosFile{file};
}

int DosClose(DosFile* file) {
  Machine::current().sync();
  if (file == nullptr) return -1;
  const int result = std::fclose(file->host);
  delete file;
  return result == 0 ? 0 : -1;
}

int DosGetc(DosFile* file) {
  Machine::current().sync();
  return file == nullptr ? EOF : std::fgetc(file->host);
}

int DosPutc(int c, DosFile* file) {
  Machine::current().sync();
  return file == nullptr ? EOF : std::fputc(c, file->host);
}

std::size_t DosRead(void* buffer, std::size_t size, std::size_t count, DosFile* file) {
  Machine::current().sync();
  return file == nullptr ? 0 : std::fread(buffer, size, count, file->host);
}

int DosSeek(DosFile* file, long offset) {
  Machine::current().sync();
  return file == nullptr ? -1 : std::fseek(file->host, offset, SEEK_SET);
}

}  // namespace pc
