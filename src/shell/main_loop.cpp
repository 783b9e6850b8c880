/*
 * Draws the opening staves, then reads keys until the user confirms quitting. Key codes become
 * commands through MapKey; the menu and page functions run inside the loop and return to it.
 */
#include "shell/main_loop.h"

#include <cstring>

#include "display/gfx_surface.h"
#include "display/page_render.h"
#include "display/scaled.h"
#include "pc/services/conio.h"
#include "pc/services/key_codes.h"
#include "shell/features_menu.h"
#include "shell/info_panels.h"
#include "shell/key_map.h"
#include "song/song_model.h"

void NextPage() {
  // At the last page the number stays put, but the page is still cleared and drawn again.
  if (CurrentPage < PageLimit) ++CurrentPage;
  GfxClearScreen(kGfxClearScreen);
  ShowPage(CurrentPage);
}

void PreviousPage() {
  if (CurrentPage > 1) --CurrentPage;
  GfxClearScreen(kGfxClearScreen);
  ShowPage(CurrentPage);
}

void MainLoop() {
  while (pc::ConsoleKeyWaiting()) pc::ConsoleReadKey();
  GfxClearScreen(kGfxClearScreen);

  std::strcpy(SongPath, "PRESS ALT-F");
  RenderStaff(1, 1);
  RenderStaff(1, 2);
  RenderStaff(1, 3);
  std::strcpy(SongPath, "NEWSONG.KV1");
  LyricsClear();
  ClearRect(0, 435, 639, 479);

  int c = 0;
  int s = 0;
  while (c != pc::kKeyEscape) {
    c = pc::ConsoleReadKey();
    // When c is not 0, s keeps the code of an earlier extended key; MapKey ignores it then.
    if (c == 0) s = pc::ConsoleReadKey();
    const std::int16_t command = MapKey(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(s));
    if (command == kCommandFeatures) FeaturesMenu();
    if (command == kCommandPageUp) PreviousPage();
    if (command == kCommandPageDown) NextPage();
    // Confirming gives 27 and ends the loop; any other answer gives 0 and the loop goes on.
    if (c == pc::kKeyEscape) c = ConfirmQuit();
  }
}
