/*
 * Starts and stops whichever sound output OutputDevice names. Start-up loads that value from
 * sounder.txt and then goes through StartSelectedDevice, which also serves callers that set the
 * value themselves. Stopping goes by the value as it is at that moment, which CONFIGURE may have
 * changed since.
 */
#include "shell/device_start.h"

#include "pc/services/conio.h"
#include "pc/services/dos.h"
#include "sound/fm.h"
#include "sound/midiator.h"
#include "sound/mpu401_output.h"
#include "sound/note_output.h"
#include "sound/sounder_file.h"
#include "sound/timer_driver.h"

namespace {

// Stores the speaker as well as selecting it, so the next start-up reads the speaker and does not
// try the MIDIATOR again.
void FallBackToSpeaker() {
  pc::DosWriteStdout("Could not find MIDIATOR(tm) at COM1 or COM2.\n");
  pc::DosWriteStdout("Using pc speaker.\n");
  pc::DosWriteStdout("Press any key to continue.\n");
  SounderWrite(kDeviceSpeaker);
  OutputDevice = kDeviceSpeaker;
  pc::ConsoleReadKey();
}

}  // namespace

void StartOutputDevice() {
  SounderRead();
  StartSelectedDevice();
}

void StartSelectedDevice() {
  switch (OutputDevice) {
    case kDeviceFm:
      FmInit();
      break;
    case kDeviceMidiator:
      if (MidiatorInit() != 1) FallBackToSpeaker();
      break;
    case kDeviceMpu:
      MpuInit();
      break;
    // The speaker lands here too: it has no start step.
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
    case kDeviceMidiator:
      MidiatorShutdown();
      break;
    case kDeviceMpu:
      MpuShutdown();
      break;
    default:
      break;
  }
  MidiatorCloseLeftOpen();
}
