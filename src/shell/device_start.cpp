#include "shell/device_start.h"

#include "pc/dos_file.h"
#include "sound/timer_driver.h"

// Interim: the devices arrive with the sound output.
namespace {
int g_output_device = 0;
}

void StartOutputDevice() {
  if (pc::DosFile* file = pc::DosOpen("sounder.txt", "r")) {
    g_output_device = pc::DosGetc(file) - 0x30;
    pc::DosClose(file);
  }
}

void StopOutputDevice() {
  if (g_output_device == 1) TimerSetCountdown(1);
}
