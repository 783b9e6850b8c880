#include "sound/sounder_file.h"

#include <cstring>

#include "pc/services/dos_file.h"
#include "sound/note_output.h"

namespace {

constexpr const char* kName = "sounder.txt";
// A directory of 79 characters, a backslash, the name and its NUL.
constexpr std::size_t kPathBuffer = 80 + 1 + 12;

}  // namespace

void SounderRead() {
  if (pc::DosFile* file = pc::DosOpen(kName, "r")) {
    OutputDevice = static_cast<std::int16_t>(pc::DosGetc(file) - 0x30);
    pc::DosClose(file);
  }
}

void SounderWrite(std::int16_t device) { SounderWriteIn("", device); }

void SounderWriteIn(const char* directory, std::int16_t device) {
  char path[kPathBuffer] = {};
  const std::size_t length = std::strlen(directory);
  if (length > 0 && length < kPathBuffer - 1 - std::strlen(kName)) {
    // "C:" alone names the drive's current directory: a root needs its '\'.
    std::strcpy(path, directory);
    std::strcat(path, "\\");
  }
  std::strcat(path, kName);
  if (pc::DosFile* file = pc::DosOpen(path, "w")) {
    pc::DosPutc('0' + device, file);
    pc::DosClose(file);
  }
}
