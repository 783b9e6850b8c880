/*
 * Runs the pop-up command menu at the right of the screen. FeaturesMenu saves the screen under it,
 * draws the boxes and hands kItemKeys to ReadMenuKeys, which moves the shared pointer and calls
 * FeaturesPick on Enter. The item number comes back through ReadMenuKeys, the pointer and screen
 * are put back, and only then does RunItem start the command.
 */
#include "shell/features_menu.h"

#include <array>

#include "display/gfx_surface.h"
#include "display/menu_pointer.h"
#include "display/scaled.h"
#include "print/dm_print.h"
#include "shell/boxes.h"
#include "shell/configure.h"
#include "shell/info_panels.h"
#include "shell/menu_keys.h"
#include "shell/panel.h"
#include "song/song_chooser.h"
#include "song/song_file.h"

namespace {

constexpr std::int16_t kBoxX = 505;
constexpr std::int16_t kBoxW = 130;
constexpr std::int16_t kBoxH = 30;
constexpr std::int16_t kBoxPitch = 35;
constexpr std::int16_t kFirstItemTop = 40;
constexpr std::int16_t kTextX = 525;

// Smaller than the saved region, yet it must hold all that the menu draws: PanelRestore clears
// just this area before its OR, and the strip outside comes back right because its pixels have not
// changed.
constexpr PanelRect kMenuInside{495, 2, 636, 292};

constexpr std::array<const char*, 7> kItemTexts = {
    "OPEN", "HELP", "PLAY", "PLAY MANY", "CONFIGURE", "DM PRINT", "ABOUT",
};

// Up moves from HELP on, Down as far as ABOUT; Enter flashes the item's box.
constexpr MenuKeys kItemKeys{82, 230, kBoxPitch, FeaturesPick};

// Commands not yet in the program do nothing: each waits at its marked line.
void RunItem(std::int16_t item) {
  if (item == kMenuOpen) {
    SongChooser(0);
  } else if (item == kMenuHelp) {
    HelpPanel();
  } else if (item == kMenuPlay) {
    PlayCurrentSong();
  } else if (item == kMenuPlayMany) {
    SongChooser(1);
  } else if (item == kMenuConfigure) {
    ConfigureDevice();
  } else if (item == kMenuDmPrint) {
    DmPrint();
  } else if (item == kMenuAbout) {
    AboutPanel();
  }
  // kMenuNone (Escape): nothing.
}

}  // namespace

void DrawFeaturesMenu() {
  for (int i = 0; i <= 7; ++i) {
    DrawRaisedBox(kBoxX, static_cast<std::int16_t>(5 + kBoxPitch * i), kBoxW, kBoxH);
  }
  GfxSetTextVector(1, 0);
  GfxSetColor(12);
  PanelText(kTextX, 9, "FEATURES");
  GfxSetColor(15);
  for (int i = 1; i <= 7; ++i) PanelText(kTextX, 44 + kBoxPitch * (i - 1), kItemTexts[i - 1]);
}

std::int16_t FeaturesPick() {
  // Hidden while the boxes are drawn, since an XOR image erases cleanly only over the pixels it
  // was drawn on.
  ToggleMenuPointer();
  std::int16_t item = kMenuNone;
  for (std::int16_t i = 1; i <= 7; ++i) {
    const std::int16_t t = static_cast<std::int16_t>(kFirstItemTop + kBoxPitch * (i - 1));
    // The rows meet without overlap and both bounds are exclusive. The pointer stops at 52, 87 and
    // so on to 262; at 87 the second row matches, 75 < 87 < 110, which gives HELP.
    if (t < MenuPointerY && MenuPointerY < t + kBoxPitch) {
      // The pressed look shows only until the raised box is drawn over it.
      DrawPressedBox(kBoxX, t, kBoxW, kBoxH);
      DrawRaisedBox(kBoxX, t, kBoxW, kBoxH);
      item = i;
    }
  }
  ToggleMenuPointer();
  return item;
}

void FeaturesMenu() {
  const float saved_x = MenuPointerX;
  const float saved_y = MenuPointerY;

  MenuSavedRegion = PanelSave(475, 0, 639, 295, "\nNot enough memory.");
  ClearRect(kMenuInside.x1, kMenuInside.y1, kMenuInside.x2, kMenuInside.y2);
  DrawFeaturesMenu();

  MenuPointerX = 518;
  MenuPointerY = 52;  // on OPEN
  ToggleMenuPointer();

  const std::int16_t item = ReadMenuKeys(kItemKeys);
  ToggleMenuPointer();

  MenuPointerX = saved_x;
  MenuPointerY = saved_y;
  PanelRestore(MenuSavedRegion, 475, 0, kMenuInside);

  // Runs last, so that a command with its own panel saves the plain screen and not the menu.
  RunItem(item);
}
