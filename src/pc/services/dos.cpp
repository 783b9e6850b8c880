/*
 * Serves the version, drive, directory, output and exit calls from the current machine, syncing it
 * before its state is read or changed. Formatted output is built in full and then handed to
 * DosWriteStdout(), while exit leaves by an exception instead of returning.
 */
#include "pc/services/dos.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/machine.h"

namespace pc {

std::uint16_t DosGetVersion() {
  Machine& m = Machine::current();
  m.sync();
  // Version 6.22 gives 22 << 8 | 6 = 0x1606.
  return static_cast<std::uint16_t>(m.config().dos_minor << 8 | m.config().dos_major);
}

int DosGetDrive() {
  Machine& m = Machine::current();
  m.sync();
  return m.drives().current_drive();
}

int DosSetDrive(int drive) {
  Machine& m = Machine::current();
  m.sync();
  return m.drives().set_current_drive(drive) ? 0 : -1;
}

char* DosGetCurrentDirectory(char* buffer, int size) {
  Machine& m = Machine::current();
  m.sync();
  const std::string path = m.drives().current_path();
  // The NUL counts too: a path of 6 characters needs a size of at least 7.
  if (buffer == nullptr || size <= 0 || path.size() + 1 > static_cast<std::size_t>(size)) {
    return nullptr;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return buffer;
}

int DosChangeDirectory(const char* path) {
  Machine& m = Machine::current();
  m.sync();
  return path != nullptr && m.drives().change_directory(path) ? 0 : -1;
}

void DosWriteStdout(std::string_view text) {
  Machine& m = Machine::current();
  m.sync();
  m.write_stdout(text);
}

void DosPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
  // real pass.
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // An empty result or a formatting error (negative length) prints nothing.
  if (length > 0) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    DosWriteStdout(std::string_view(text.data(), static_cast<std::size_t>(length)));
  }
  va_end(args);
}

void DosExit(int code) {
  // The last changes to the screen are shown before the exception unwinds the program.
  Machine::current().present();
  throw ProcessExit{code};
}

}  // namespace pc
