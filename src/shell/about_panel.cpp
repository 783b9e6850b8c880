/*
 * Shows a panel over the current screen until a key is read, then puts back what it covered.
 */
#include "display/scaled.h"
#include "pc/services/conio.h"
#include "shell/info_panels.h"
#include "shell/panel.h"
#include "shell/startup.h"

namespace {

// Lies 5 units inside the saved area on every side.
constexpr PanelRect kAboutInside{80, 40, 415, 395};

}  // namespace

void AboutPanel() {
  // Must come before ClearRect, or the saved region would hold the blanked panel.
  DialogSavedRegion = PanelSave(75, 35, 420, 400, "\nNot enough memory.");
  ClearRect(kAboutInside.x1, kAboutInside.y1, kAboutInside.x2, kAboutInside.y2);
  DrawInfoPanelFrame();

  SelectFont3();
  PanelText(90, 100, " The Kivo Music Editor");
  PanelText(90, 150, "          and Player ");
  SelectFont2();
  PanelText(90, 225, "          are products of:");
  PanelText(90, 275, "          the KivoPlay contributors,");
  PanelText(90, 300, "          working together in the open");
  PanelText(90, 325, "          on KivoPlay for Linux.");

  // One code only: an extended key's second code is left for the main loop.
  pc::ConsoleReadKey();

  PanelRestore(DialogSavedRegion, 75, 35, kAboutInside);
}
