#include "shell/device_start.h"

#include "pc/services/conio.h"
#include "pc/services/dos.h"
#include "pc/services/dos_file.h"
#include "sound/fm.h"
#include "sound/note_output.h"
#include "sound/timer_driver.h"

namespace {

// The MIDIATOR driver kit is not part of this machine yet: it is never found.
std::int16_t MidiatorInit() { return 0; }

void FallBackToSpeaker() {
  pc::DosWriteStdout("Could not find MIDIATOR(tm) at COM1 or COM2.\n");
  pc::DosWriteStdout("Using pc speaker.\n");
  pc::DosWriteStdout("Press any key to continue.\n");
  if (pc::DosFile* file = pc::DosOpen("sounder.txt", "w")) {
    pc::DosPutc('1', file);
    pc::DosClose(file);
  }
  OutputDevice = kDeviceSpeaker;
  pc::ConsoleReadKey();
}

}  // namespace

void StartOutputDevice() {
  if (pc::DosFile* file = pc::DosOpen("sounder.txt", "r")) {
    OutputDevice = static_cast<std::int16_t>(pc::DosGetc(file) - 0x30);
    pc::DosClose(file);
  }
  switch (OutputDevice) {
    case kDeviceFm:
      FmInit();
      break;
    case kDeviceMidiator:
      if (MidiatorInit() != 1) FallBackToSpeaker();
      break;
    default:
      break;
  }
}

void StopOutputDevice() {
  switch (OutputDevice) {
    case kDeviceSpeaker:
      TimerSetCountdown(1);
      break;
    case kDeviceFm:
      FmShutdown();
      break;
    default:
      break;
  }
}
