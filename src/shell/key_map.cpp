/*
 * Turns the one or two codes of a key press into a command number, with 0 for keys that have none.
 * MainLoop acts on the FEATURES and page commands; it tests Escape by its raw code, not by the 100
 * given here.
 */
#include "shell/key_map.h"

#include "pc/services/key_codes.h"

std::int16_t MapKey(std::uint8_t first, std::uint8_t second) {
  if (first != 0) {
    switch (first) {
      case pc::kKeyEscape:
        return 100;
      case pc::kKeySpace:
        return 19;
      case pc::kKeyVerticalBar:
        return 17;
      default:
        return 0;
    }
  }
  if (second >= pc::kScanF1 && second <= pc::kScanF10) {
    // Relies on the scan codes of F1 to F10 being consecutive: F1 gives 5, F3 gives 7 and F10
    // gives 14. F11 and F12 go on with 15 and 16 below.
    return static_cast<std::int16_t>(5 + second - pc::kScanF1);
  }
  switch (second) {
    case pc::kScanAltF:
      return kCommandFeatures;
    case pc::kScanF11:
      return 15;
    case pc::kScanF12:
      return 16;
    case pc::kScanUp:
      return 1;
    case pc::kScanDown:
      return 2;
    case pc::kScanLeft:
      return 3;
    case pc::kScanRight:
      return 4;
    case pc::kScanPageUp:
      return kCommandPageUp;
    case pc::kScanPageDown:
      return kCommandPageDown;
    case pc::kScanDelete:
      return 18;
    case pc::kScanShiftF3:
      return 207;
    case pc::kScanShiftF6:
      return 210;
    case pc::kScanCtrlF1:
      return 220;
    case pc::kScanCtrlF2:
      return 221;
    case pc::kScanCtrlF3:
      return 222;
    case pc::kScanAltF1:
      // The Alt values are the plain key's plus 100: F1 is 5 and 105, F7 is 11 and 111. Alt-F6 has
      // no case and gives 0.
      return 105;
    case pc::kScanAltF2:
      return 106;
    case pc::kScanAltF3:
      return 107;
    case pc::kScanAltF4:
      return 108;
    case pc::kScanAltF5:
      return 109;
    case pc::kScanAltF7:
      return 111;
    case pc::kScanCtrlRight:
      return 223;
    default:
      return 0;
  }
}
