/*
 * Registers the font file and picks fonts from it by option string; LoadTextFonts has to run
 * before the SelectFont functions, whose choice holds for the text drawn after them.
 */
#include "display/gfx_surface.h"
#include "pc/services/conio.h"
#include "pc/services/dos.h"
#include "shell/machine_checks.h"
#include "shell/startup.h"

namespace {

std::int16_t SelectFont(const char* options) {
  GfxVideoConfig config;
  GfxGetVideoConfig(&config);
  return GfxSetFont(options);
}

}  // namespace

std::int16_t SelectFont2() { return SelectFont("n2"); }
std::int16_t SelectFont3() { return SelectFont("n3"); }
std::int16_t SelectFont4() { return SelectFont("n4"); }

void LoadTextFonts() {
  // Zero or less ends the program: the key wait keeps the messages on screen until
  // RestoreVideoState puts the saved mode back and EndProgram runs.
  if (GfxRegisterFonts("tessary.fon") <= 0) {
    // The message names the font file of an older release.
    pc::DosWriteStdout("Error: Can't find the tessary.stf.");
    pc::DosWriteStdout("Press any key to terminate execution.");
    pc::ConsoleReadKey();
    RestoreVideoState(SavedVideoMode);
    EndProgram(0);
  }
  GfxVideoConfig config;
  GfxGetVideoConfig(&config);
  if (GfxSetFont("n2") < 0) {
    GfxUnregisterFonts();
    pc::DosWriteStdout("Error: Can't find the file 'tessary'.");
  }
  GfxFontInfo info;
  if (GfxGetFontInfo(&info) != 0) {
    GfxUnregisterFonts();
    GfxOutTextPlain("Error: Failed to initialize font.");
  }
}
