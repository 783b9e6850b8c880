/*
 * Takes the program from its entry to its exit. KivoPlayMain resets all state, checks DOS, moves
 * to the program's own directory, installs the timer, checks the processor, opens the screens and
 * the sound device, and then runs the main loop. The drive, directory and video mode it finds on
 * the way stay in the Saved globals for ProgramShutdown to put back.
 */
#include "shell/startup.h"

#include <cstring>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/scaled.h"
#include "pc/services/bios.h"
#include "pc/services/cpu.h"
#include "pc/services/dos.h"
#include "shell/device_start.h"
#include "shell/machine_checks.h"
#include "shell/main_loop.h"
#include "shell/program_directory.h"
#include "shell/program_shutdown.h"
#include "shell/shell_reset.h"
#include "shell/title_screen.h"
#include "song/song_model.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"

std::int16_t BackgroundChoice = 0;
std::int16_t ColorChoice = 0;
std::int16_t SavedVideoMode = 0;
std::int16_t SavedTextColor = 0;
std::int32_t SavedBackgroundColor = 0;
std::int16_t SavedDrive = 0;
char SavedDirectory[79] = {};
char ProgramDirectoryPath[80] = {};

namespace {

constexpr std::uint16_t kStartupPauseTicks = 1500;

// Background colour values by BackgroundChoice 9 to 15, as 0x00BBGGRR.
constexpr std::int32_t kBackgroundValues[7] = {0x3F1515, 0x153F15, 0x3F3F15, 0x15153F,
                                               0x3F153F, 0x153F3F, 0x3F3F3F};

// This range is also the bounds check for kBackgroundValues: 9 picks entry 0 and 15 picks entry 6.
bool IsColourChoice(std::int16_t choice) { return choice >= 9 && choice <= 15; }

void MoveToProgramDirectory(const char* program_path) {
  const ProgramDirectory own = FindProgramDirectory(program_path);
  std::memcpy(ProgramDirectoryPath, own.path, sizeof ProgramDirectoryPath);
  // The user's directory and drive must be read before the changes below. If the directory cannot
  // be read, an empty string is kept.
  if (pc::DosGetCurrentDirectory(SavedDirectory, sizeof SavedDirectory) == nullptr) {
    SavedDirectory[0] = '\0';
  }
  SavedDrive = static_cast<std::int16_t>(pc::DosGetDrive());
  if (own.drive != 0) pc::DosSetDrive(own.drive);
  if (own.path[0] != '\0') pc::DosChangeDirectory(own.path);
}

void FailBeforeGraphics(const char* first_line) {
  pc::DosWriteStdout(first_line);
  pc::DosWriteStdout("\nExiting program.");
}

void DrawNoticeLines() {
  ScaledMoveTo(10, 435);
  ClearRect(0, 435, 639, 479);
  GfxOutText("KivoPlay (tm) is a trademark of the KivoPlay project.");
  ScaledMoveTo(10, 455);
  GfxOutText("KivoPlay for Linux is made by the KivoPlay contributors.");
}

}  // namespace

void SetColours() {
  if (IsColourChoice(BackgroundChoice)) {
    GfxSetBackgroundColor(kBackgroundValues[BackgroundChoice - 9]);
  }
  if (IsColourChoice(ColorChoice)) GfxSetColor(ColorChoice);
}

// Waits for the countdown or a key, whichever comes first. Waiting keys are read away so that they
// do not end the next pause too.
void StartupPause() {
  TimerSetCountdown(kStartupPauseTicks);
  // Read as signed, a count that has passed zero to 0xFFFF is -1 and still ends the wait.
  while (static_cast<std::int16_t>(TimerGetCountdown()) > 0) {
    if (pc::BiosKeyWaiting()) {
      while (pc::BiosKeyWaiting()) pc::BiosReadKey();
      TimerSetCountdown(0);
    } else {
      pc::Halt();  // until the next tick or key
    }
  }
}

void StartTimerAndSettings() {
  BackgroundChoice = 9;
  ColorChoice = 15;
  TimerInstall();
  std::strcpy(SongPath, "newsong.kv1");
  // Must come before EnterGraphicsMode, or the graphics mode would be the one restored at exit.
  SavedVideoMode = SaveVideoMode();
}

std::int16_t StartScreensAndDevice(DeviceChoice device) {
  EnterGraphicsMode(kGfxMode640x480x16);
  GfxClearScreen(kGfxClearScreen);
  LoadTextFonts();
  SetColours();
  DrawTitleScreen();
  if (device == DeviceChoice::kSounderFile) {
    StartOutputDevice();
  } else {
    StartSelectedDevice();
  }
  StartupPause();

  GfxClearScreen(kGfxClearScreen);
  DrawGlyphSheet();
  // Graphics mode and fonts are still in place on this return; KivoPlayMain undoes both.
  if (BuildGlyphImages() == 1) return 1;
  DrawNoticeLines();
  StartupPause();
  return 0;
}

int KivoPlayMain(int argc, char** argv) {
  // Comes first, since it would wipe whatever was set before it, the saved directory included.
  ResetProgram();
  if (argc > 1 && argv[1][0] == ':') FixedPageFlag = 1;
  FillPitchTables();

  if (DosMajorVersion() < 3) {
    FailBeforeGraphics("\nThis program requires DOS 3.3 or later.");
    // A plain exit will do here: the timer is not yet installed.
    pc::DosExit(0);
  }

  MoveToProgramDirectory(argv[0]);
  StartTimerAndSettings();

  if (CpuIs286OrLater() != 1) {
    FailBeforeGraphics("\nCan't locate 80286 or later CPU.");
    EndProgram(0);
  }

  if (StartScreensAndDevice() == 1) {
    GfxUnregisterFonts();
    RestoreVideoState(SavedVideoMode);
    EndProgram(1);
  }

  MainLoop();
  // The banner must follow the shutdown, which clears the screen.
  ProgramShutdown();
  WriteClosingBanner();
  EndProgram(0);
}
