#include "sound/sounder_file.h"

#include "pc/services/dos_file.h"
#include "sound/note_output.h"

namespace {

constexpr const char* kName = "sounder.txt";

}  // namespace

void SounderRead() {
  if (pc::DosFile* file = pc::DosOpen(kName, "r")) {
    OutputDevice = static_cast<std::int16_t>(pc::DosGetc(file) - 0x30);
    pc::DosClose(file);
  }
}

void SounderWrite(std::int16_t device) {
  if (pc::DosFile* file = pc::DosOpen(kName, "w")) {
    pc::DosPutc('0' + device, file);
    pc::DosClose(file);
  }
}
