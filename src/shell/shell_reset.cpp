/*
 * Sets the shell's globals back to their starting values and has the song, display and sound
 * modules do the same.
 */
#include "shell/shell_reset.h"

#include <cstring>

#include "display/display_reset.h"
#include "shell/panel.h"
#include "shell/startup.h"
#include "song/song_reset.h"
#include "sound/sound_reset.h"

void ResetShell() {
  BackgroundChoice = 0;
  ColorChoice = 0;
  SavedVideoMode = 0;
  SavedTextColor = 0;
  SavedBackgroundColor = 0;
  SavedDrive = 0;
  std::memset(SavedDirectory, 0, sizeof SavedDirectory);
  std::memset(ProgramDirectoryPath, 0, sizeof ProgramDirectoryPath);
  // The slots are emptied without releasing an image, so no panel may be open here.
  MenuSavedRegion = nullptr;
  HelpSavedRegion = nullptr;
  QuitSavedRegion = nullptr;
  DialogSavedRegion = nullptr;
}

void ResetProgram() {
  ResetShell();
  ResetSong();
  ResetDisplay();
  ResetSound();
}
