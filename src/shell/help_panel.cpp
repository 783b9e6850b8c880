/*
 * Shows the page of instructions in a framed panel, and supplies the frame and text helpers that
 * other panels use. HelpPanel saves the screen, clears and draws its area, waits for Escape and
 * puts the screen back.
 */
#include <array>

#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "pc/services/conio.h"
#include "pc/services/key_codes.h"
#include "shell/info_panels.h"
#include "shell/panel.h"

namespace {

struct HelpLine {
  int y = 0;
  const char* text = "";
};

constexpr std::array<HelpLine, 12> kHelpLines = {{
    {70, "Press ALT-F to open the FEATURES menu"},
    {95, "  Select CONFIGURE to tell this program"},
    {120, "  about your machine.  Try the speaker."},
    {145, "  From the menu select OPEN to choose"},
    {170, "  from available songs.  Use the Tab"},
    {195, "  key to toggle between drive/directory"},
    {220, "  or song selection.  PLAY for music."},
    {245, "Page Up or Page Down to select various"},
    {270, "  pages of the current song."},
    {295, "Escape to quit playing the music or any"},
    {320, "  activity, including the program."},
    {350, "Read the file HELP.TXT for more help."},
}};

// The frame, 85 to 410 across and 45 to 390 down, lies inside this rectangle, so the clear in
// PanelRestore removes it before the saved image is ORed back.
constexpr PanelRect kHelpInside{80, 40, 415, 395};

}  // namespace

void PanelText(int x, int y, const char* text) {
  ScaledMoveTo(static_cast<float>(x), static_cast<float>(y));
  GfxOutText(text);
}

// Each line starts where the last one ended, so the corners must stay in order.
void DrawInfoPanelFrame() {
  ScaledMoveTo(85, 45);
  ScaledLineTo(410, 45);
  ScaledLineTo(410, 390);
  ScaledLineTo(85, 390);
  ScaledLineTo(85, 45);
}

void HelpPanel() {
  HelpSavedRegion = PanelSave(75, 35, 420, 400, "\nNot enough memory.");
  ClearRect(kHelpInside.x1, kHelpInside.y1, kHelpInside.x2, kHelpInside.y2);
  DrawInfoPanelFrame();
  for (const HelpLine& line : kHelpLines) PanelText(90, line.y, line.text);

  for (;;) {
    const int first = pc::ConsoleReadKey();
    if (first == pc::kKeyEscape) break;
    // An extended key sends 0 and then a scan code; taking both keeps the scan code from being
    // read as a key of its own.
    if (first == 0 && pc::ConsoleReadKey() == pc::kKeyEscape) break;
  }

  PanelRestore(HelpSavedRegion, 75, 35, kHelpInside);
}
