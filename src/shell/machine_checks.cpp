/*
 * Checks the DOS version, processor and display, and switches the screen into and out of graphics.
 * EnterGraphicsMode saves the colours that RestoreVideoState later puts back, so it must run
 * first. The mode to return to comes from SaveVideoMode, which has to be called before the switch.
 */
#include "shell/machine_checks.h"

#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "pc/services/bios.h"
#include "pc/services/conio.h"
#include "pc/services/cpu.h"
#include "pc/services/dos.h"
#include "shell/startup.h"

namespace {

constexpr std::uint16_t kFlagsHighNibble = 0xF000;

bool AdapterRefused(std::int16_t adapter) {
  switch (adapter) {
    case 1:
    case 2:
    case 4:
    case 16:
    case 32:
    case 66:
    case 68:
      return true;
    default:
      return false;
  }
}

bool ModeAccepted(std::int16_t mode) { return mode == 18 || mode == 72 || mode == 257; }

}  // namespace

// DOS gives the major version in the low byte and the minor in the high one: 3.30 arrives as
// 0x1E03 and gives 3.
std::int16_t DosMajorVersion() { return pc::DosGetVersion() & 0xFF; }

// An 8086 cannot clear the top four flag bits: they read back as ones.
std::int16_t CpuIs286OrLater() {
  const std::uint16_t flags = pc::ReadFlags();
  pc::WriteFlags(flags & ~kFlagsHighNibble);
  const std::uint16_t read_back = pc::ReadFlags();
  // The flags go back as they were before the result is worked out. A read-back of 0xF246 gives 0,
  // one of 0x0246 gives 1.
  pc::WriteFlags(flags);
  return (read_back & kFlagsHighNibble) == kFlagsHighNibble ? 0 : 1;
}

std::int16_t SaveVideoMode() { return pc::BiosGetVideoMode(); }

std::int16_t EnterGraphicsMode(std::int16_t) {
  SavedBackgroundColor = GfxGetBackgroundColor();
  SavedTextColor = GfxGetTextColor();

  GfxVideoConfig config;
  GfxGetVideoConfig(&config);
  if (AdapterRefused(config.adapter)) {
    pc::DosWriteStdout("This program requires VGA capability.\n");
    pc::DosWriteStdout("Press any key to terminate execution.");
    pc::ConsoleReadKey();
    EndProgram(0);
  }

  // The largest mode is set just to learn what the display can do; once it is accepted, the
  // program's own mode replaces it below.
  GfxSetVideoMode(kGfxMaxResolutionMode);
  GfxGetVideoConfig(&config);
  if (!ModeAccepted(config.mode)) {
    pc::DosWriteStdout("This program requires either VGA capability.\n");
    EndProgram(0);
  }

  GfxSetVideoMode(kGfxMode640x480x16);
  GfxGetVideoConfig(&config);
  // Design space is 640 by 480, the same as this mode, so one unit is one pixel.
  ScaleX = 1.0f;
  ScaleY = 1.0f;
  return kGfxMode640x480x16;
}

void RestoreVideoState(std::int16_t mode) {
  GfxSetBackgroundColor(SavedBackgroundColor);
  GfxSetTextColor(SavedTextColor);
  GfxClearScreen(kGfxClearScreen);
  pc::BiosSetVideoMode(static_cast<std::uint8_t>(mode));
}
