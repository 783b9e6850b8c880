#include "pc/services/dos_file.h"

#include <cstdio>
#include <cstring>

#include "pc/machine.h"

namespace pc {

struct DosFile {
  std::FILE* host = nullptr;
};

DosFile* DosOpen(const char* dos_path, const char* mode) {
  Machine& m = Machine::current();
  m.sync();
  if (dos_path == nullptr || mode == nullptr) return nullptr;
  const bool creating = std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr;
  const auto host = m.drives().resolve(dos_path, !creating);
  if (!host) return nullptr;
  std::error_code ec;
  if (std::filesystem::is_directory(*host, ec)) return nullptr;
  // Text and binary are the same on this side; DOS's CR LF is not made.
  std::string host_mode;
  for (const char* c = mode; *c != '\0'; ++c) {
    if (*c != 't' && *c != 'b') host_mode.push_back(*c);
  }
  host_mode.push_back('b');
  std::FILE* file = std::fopen(host->c_str(), host_mode.c_str());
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
