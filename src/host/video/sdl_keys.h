#pragma once
// SDL keyboard events as the PC BIOS keyboard would report them. Key presses
// give the keys that type no text (extended keys, Ctrl and Alt combinations);
// characters come from the window system's text input, so every keyboard
// layout types what its keys show.

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "pc/host_interfaces.h"

namespace host {

enum class KeyAction {
  kNone,              // nothing for the program (a modifier alone, a key that types text)
  kKey,               // a key for the keyboard buffer
  kBreak,             // Ctrl-Break or Ctrl-C
  kToggleFullscreen,  // Alt-Enter, the window's own
};

struct TranslatedKey {
  KeyAction action = KeyAction::kNone;
  pc::KeyStroke key;
};

// PC scan code of a physical key of the main block or the keypad, 0 for others.
std::uint8_t PcScanCode(SDL_Scancode scancode);

class KeyTranslator {
 public:
  // One key-down event: key code (the layout's), physical key, modifiers.
  TranslatedKey key_down(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod);
  // Text the last key press typed, UTF-8: the keys for its code page 437
  // characters, each with the scan code of that key.
  std::vector<pc::KeyStroke> text_input(std::string_view utf8);

 private:
  enum class TextRole {
    kTyped,         // the characters are keys
    kDropped,       // the key press was a Ctrl or Alt combination, already given
    kAltUnlessOwn,  // Right Alt: AltGr when it typed another character, else Alt
  };
  TextRole role_ = TextRole::kTyped;
  std::uint8_t scan_ = 0;                 // of the key that typed the text
  std::uint8_t own_char_ = 0;             // that key's own character, code page 437
  std::optional<pc::KeyStroke> alt_key_;  // that key with Alt
};

}  // namespace host
