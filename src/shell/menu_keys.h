#pragma once
// The menu pointer of CONFIGURE and FEATURES and the key loop both share:
// the arrows move the pointer a line at a time within the menu, Enter
// chooses the line under it, Escape leaves.

#include <cstdint>

// What ReadMenuKeys gives when Escape left the menu.
inline constexpr std::int16_t kMenuLeft = 0;

// One menu's lines and its choice.
struct MenuKeys {
  // Up moves the pointer only while its y is at least lowest_up_y, Down
  // only while it is less than down_below_y; each by pitch.
  float lowest_up_y = 0;
  float down_below_y = 0;
  float pitch = 0;
  // Runs on Enter, the pointer on the chosen line; gives what was chosen.
  std::int16_t (*choose)() = nullptr;
};

// Shows or hides (XOR) the pointer image at the pointer's position.
void ToggleMenuPointer();
// Moves the shown pointer by dy design units down (up when negative).
void MoveMenuPointer(float dy);
// Reads keys, the pointer shown, until Enter (choose's value) or Escape
// (kMenuLeft). An extended key whose scan code is 27 leaves as Escape does.
std::int16_t ReadMenuKeys(const MenuKeys& menu);
