#include "shell/key_map.h"

std::int16_t MapKey(std::uint8_t first, std::uint8_t second) {
  if (first != 0) {
    switch (first) {
      case 27:
        return 100;
      case 32:
        return 19;
      case 124:
        return 17;
      default:
        return 0;
    }
  }
  if (second >= 0x3B && second <= 0x44) return static_cast<std::int16_t>(5 + second - 0x3B);
  switch (second) {
    case 0x21:
      return kCommandFeatures;
    case 0x85:
      return 15;
    case 0x86:
      return 16;
    case 0x48:
      return 1;
    case 0x50:
      return 2;
    case 0x4B:
      return 3;
    case 0x4D:
      return 4;
    case 0x49:
      return kCommandPageUp;
    case 0x51:
      return kCommandPageDown;
    case 0x53:
      return 18;
    case 0x56:
      return 207;
    case 0x59:
      return 210;
    case 0x5E:
      return 220;
    case 0x5F:
      return 221;
    case 0x60:
      return 222;
    case 0x68:
      return 105;
    case 0x69:
      return 106;
    case 0x6A:
      return 107;
    case 0x6B:
      return 108;
    case 0x6C:
      return 109;
    case 0x6E:
      return 111;
    case 0x74:
      return 223;
    default:
      return 0;
  }
}
