#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "pc/services/conio.h"
#include "pc/services/key_codes.h"
#include "shell/boxes.h"
#include "shell/info_panels.h"
#include "shell/panel.h"

namespace {

constexpr PanelRect kQuitInside{122, 202, 483, 278};

}  // namespace

std::int16_t ConfirmQuit() {
  QuitSavedRegion = PanelSave(120, 200, 485, 280, "\nERROR 3: Not enough memory.");
  ClearRect(kQuitInside.x1, kQuitInside.y1, kQuitInside.x2, kQuitInside.y2);
  DrawRaisedBox(125, 205, 355, 70);
  GfxSetTextVector(1, 0);
  PanelText(165, 215, "Do you REALLY want to quit now?");
  PanelText(165, 240, "             Y/N");

  // The first code only: an extended key's scan code goes to the main loop.
  int key = pc::ConsoleReadKey();

  PanelRestore(QuitSavedRegion, 120, 200, kQuitInside);

  if (key > 'Z') key -= 32;  // lower case counts as upper case
  return (key == 'Y' || key == pc::kKeyEnter) ? pc::kKeyEscape : 0;
}
