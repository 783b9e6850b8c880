#pragma once
// SDL key presses as the PC BIOS keyboard would report them (US layout).

#include <SDL.h>

#include "pc/host_interfaces.h"

namespace host {

enum class KeyAction {
  kNone,   // nothing for the program (a modifier alone, an unknown key)
  kKey,    // a key for the keyboard buffer
  kBreak,  // Ctrl-Break or Ctrl-C
};

struct TranslatedKey {
  KeyAction action = KeyAction::kNone;
  pc::KeyStroke key;
};

// One key-down event: key code, physical key and modifier state.
TranslatedKey TranslateKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);

}  // namespace host
