#pragma once
// The codes ConsoleReadKey (conio.h) gives for the keys the program knows:
// a character code, or 0 and then the key's scan code.

namespace pc {

// Character codes.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyTab = 9;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyVerticalBar = 124;

// Scan codes of extended keys, read after the 0.
inline constexpr int kScanAltF = 0x21;
inline constexpr int kScanF1 = 0x3B;  // F1 to F10 run on without a gap
inline constexpr int kScanF10 = 0x44;
inline constexpr int kScanUp = 0x48;
inline constexpr int kScanPageUp = 0x49;
inline constexpr int kScanLeft = 0x4B;
inline constexpr int kScanRight = 0x4D;
inline constexpr int kScanDown = 0x50;
inline constexpr int kScanPageDown = 0x51;
inline constexpr int kScanDelete = 0x53;
inline constexpr int kScanShiftF3 = 0x56;
inline constexpr int kScanShiftF6 = 0x59;
inline constexpr int kScanCtrlF1 = 0x5E;
inline constexpr int kScanCtrlF2 = 0x5F;
inline constexpr int kScanCtrlF3 = 0x60;
inline constexpr int kScanAltF1 = 0x68;
inline constexpr int kScanAltF2 = 0x69;
inline constexpr int kScanAltF3 = 0x6A;
inline constexpr int kScanAltF4 = 0x6B;
inline constexpr int kScanAltF5 = 0x6C;
inline constexpr int kScanAltF7 = 0x6E;
inline constexpr int kScanCtrlRight = 0x74;
inline constexpr int kScanF11 = 0x85;
inline constexpr int kScanF12 = 0x86;

}  // namespace pc
