#pragma once
// The FEATURES menu: eight raised boxes at the top right, a pointer moved
// with the arrows, Enter to choose, Escape to leave.

#include <cstdint>

#include "shell/menu_keys.h"

// Item numbers: 0 none (Escape), then the seven commands in menu order.
inline constexpr std::int16_t kMenuNone = kMenuLeft;
inline constexpr std::int16_t kMenuOpen = 1;
inline constexpr std::int16_t kMenuHelp = 2;
inline constexpr std::int16_t kMenuPlay = 3;
inline constexpr std::int16_t kMenuPlayMany = 4;
inline constexpr std::int16_t kMenuConfigure = 5;
inline constexpr std::int16_t kMenuDmPrint = 6;
inline constexpr std::int16_t kMenuAbout = 7;

// Opens the menu, reads keys until Enter or Escape, closes it and then runs
// the chosen command.
void FeaturesMenu();
// The eight boxes and their texts; leaves colour 15 selected.
void DrawFeaturesMenu();
// The item under the pointer, its box flashed pressed.
std::int16_t FeaturesPick();
