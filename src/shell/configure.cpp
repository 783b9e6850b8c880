#include "shell/configure.h"

#include <array>

#include "display/gfx_surface.h"
#include "display/menu_pointer.h"
#include "display/scaled.h"
#include "pc/services/conio.h"
#include "shell/menu_keys.h"
#include "shell/panel.h"
#include "shell/startup.h"
#include "sound/fm.h"
#include "sound/midiator.h"
#include "sound/mpu401_output.h"
#include "sound/note_output.h"
#include "sound/sounder_file.h"

namespace {

struct PanelLine {
  int y = 0;
  const char* text = "";
};

constexpr std::array<PanelLine, 8> kTexts = {{
    {50, "Choose one of the following."},
    {70, "   To select an output device, move"},
    {90, "   to the line  showing the desired"},
    {110, "   output and press ENTER."},
    {150, "   Personal Computer Speaker"},
    {185, "   Sound Blaster (tm) Creative Labs, Inc"},
    {220, "   MIDIATOR (tm) Key Electronics, Inc."},
    {255, "   MIDI"},
}};

constexpr PanelRect kInside{80, 40, 415, 395};
constexpr float kTextX = 90;
// The pointer stands 10 below its device line; the lines are 35 apart.
constexpr float kPointerX = 98;
constexpr float kSpeakerLineY = 160;
constexpr float kFmLineY = 195;
constexpr float kMidiatorLineY = 230;
constexpr float kMpuLineY = 265;
constexpr float kLinePitch = 35;
// Up moves from y 170 on, Down below y 255.
constexpr float kLowestUpY = 170;
constexpr float kDownBelowY = 255;
constexpr float kMessageY = 300;
constexpr const char* kMidiatorFailed = "Can not initialize MIDIATOR (tm)";
constexpr const char* kMessageErase = "                                    ";  // 36 spaces

void TextAt(float x, float y, const char* text) {
  ScaledMoveTo(x, y);
  GfxOutText(text);
}

void DrawPanel() {
  ClearRect(kInside.x1, kInside.y1, kInside.x2, kInside.y2);
  ScaledMoveTo(85, 45);
  ScaledLineTo(410, 45);
  ScaledLineTo(410, 390);
  ScaledLineTo(85, 390);
  ScaledLineTo(85, 45);
  for (const PanelLine& line : kTexts) TextAt(kTextX, static_cast<float>(line.y), line.text);
}

// The device on the line under the pointer: started, selected and stored
// where start-up reads it, whatever directory OPEN has moved to.
// Gives the device now in use.
std::int16_t ChooseLine() {
  const float y = MenuPointerY;
  if (y == kSpeakerLineY) {
    SounderWriteIn(ProgramDirectoryPath, kDeviceSpeaker);
    OutputDevice = kDeviceSpeaker;
  } else if (y == kFmLineY) {
    FmInit();
    SounderWriteIn(ProgramDirectoryPath, kDeviceFm);
    OutputDevice = kDeviceFm;
  } else if (y == kMidiatorLineY) {
    if (MidiatorInit() == 1) {
      SounderWriteIn(ProgramDirectoryPath, kDeviceMidiator);
      OutputDevice = kDeviceMidiator;
    } else {
      // The speaker for this run; the stored choice stays as it was.
      OutputDevice = kDeviceSpeaker;
      TextAt(kTextX, kMessageY, kMidiatorFailed);
      pc::ConsoleReadKey();
      TextAt(kTextX, kMessageY, kMessageErase);
    }
  } else if (y == kMpuLineY) {
    MpuInit();
    SounderWriteIn(ProgramDirectoryPath, kDeviceMpu);
    OutputDevice = kDeviceMpu;
  }
  return OutputDevice;
}

constexpr MenuKeys kDeviceKeys{kLowestUpY, kDownBelowY, kLinePitch, ChooseLine};

}  // namespace

void ConfigureDevice() {
  const float saved_x = MenuPointerX;
  const float saved_y = MenuPointerY;
  DialogSavedRegion = PanelSave(75, 35, 420, 400, "\nNot enough memory.");
  DrawPanel();

  MenuPointerX = kPointerX;
  MenuPointerY = kSpeakerLineY;  // whatever device is current
  ToggleMenuPointer();

  ReadMenuKeys(kDeviceKeys);

  MenuPointerX = saved_x;
  MenuPointerY = saved_y;
  PanelRestore(DialogSavedRegion, 75, 35, kInside);
}
