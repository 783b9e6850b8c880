/*
 * Puts the machine back as it was and ends the process. A normal end runs ProgramShutdown, then
 * the banner, then EndProgram. Start-up failures can go to EndProgram without ProgramShutdown, so
 * it makes its own check of the timer.
 */
#include "display/gfx_surface.h"
#include "pc/services/dos.h"
#include "pc/services/interrupts.h"
#include "shell/device_start.h"
#include "shell/machine_checks.h"
#include "shell/program_shutdown.h"
#include "shell/startup.h"
#include "sound/midiator.h"
#include "sound/timer_driver.h"

void ProgramShutdown() {
  TimerSetCountdown(3);
  TimerRemove();
  StopOutputDevice();
  GfxUnregisterFonts();
  RestoreVideoState(SavedVideoMode);
  // Drive first: a directory path without a drive letter applies to the current drive.
  pc::DosSetDrive(SavedDrive);
  pc::DosChangeDirectory(SavedDirectory);
}

void WriteClosingBanner() {
  pc::DosWriteStdout("\n\n\n\n\n\n");
  pc::DosWriteStdout(
      "Thank you for playing your music with KivoPlay (tm), from the KivoPlay project.\n\n");
  pc::DosWriteStdout("KivoPlay (c) the KivoPlay contributors.\n");
  pc::DosWriteStdout("KivoPlay Music Player (c) the KivoPlay contributors.\n");
  pc::DosWriteStdout("Release 3.3\n");
  pc::DosWriteStdout("\n");
  pc::DosWriteStdout("Play It Your Way (tm) is a trademark of the KivoPlay project.\n");
  pc::DosWriteStdout("KivoPlay (tm) is a trademark of the KivoPlay project.\n");
  pc::DosWriteStdout("KivoPlay Music Player (tm) is a trademark of the KivoPlay project.\n");
  pc::DosWriteStdout("Sound Blaster (tm) is a trademark of Creative Labs, Inc.\n");
  pc::DosWriteStdout("MIDIATOR (tm) is a trademark of Key Electronics, Inc.\n");
  pc::DosWriteStdout("\n\n\n\n\n");
}

void EndProgram(int code) {
  // A timer still running fast, a vector still ours, or a serial port still
  // interrupting into a kit we opened, must not outlive us.
  MidiatorCloseLeftOpen();
  // Interrupt 8 is the system timer; the test skips the removal when our handler is not the one
  // installed.
  if (pc::DosGetVector(0x08) == &TimerTick) TimerRemove();
  TimerAwaitRestore();
  pc::DosExit(code);
}
