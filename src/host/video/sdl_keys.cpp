#include "host/video/sdl_keys.h"

#include <array>

#include "host/input/key_names.h"
#include "host/video/cp437.h"

namespace host {
namespace {

enum class Shift { kNone, kShift, kCtrl, kAlt };

TranslatedKey Key(std::uint8_t code, std::uint8_t scan) {
  return TranslatedKey{KeyAction::kKey, pc::KeyStroke{code, scan}};
}
TranslatedKey Extended(std::uint8_t scan) { return Key(0, scan); }

// Function keys: the BIOS gives each shift state its own scan code.
std::optional<TranslatedKey> FunctionKey(SDL_Keycode sym, Shift shift) {
  int n = 0;  // 1..12
  if (sym >= SDLK_F1 && sym <= SDLK_F12) n = static_cast<int>(sym - SDLK_F1) + 1;
  if (n == 0) return std::nullopt;
  if (n <= 10) {
    static constexpr std::uint8_t kBase[] = {0x3B, 0x54, 0x5E, 0x68};
    return Extended(static_cast<std::uint8_t>(kBase[static_cast<int>(shift)] + n - 1));
  }
  static constexpr std::uint8_t kF11[] = {0x85, 0x87, 0x89, 0x8B};
  return Extended(static_cast<std::uint8_t>(kF11[static_cast<int>(shift)] + n - 11));
}

struct NavScans {
  std::uint8_t plain = 0;
  std::uint8_t ctrl = 0;
};

// Cursor block, and the keypad when Num Lock is off.
std::optional<NavScans> NavigationKey(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_UP:
      return NavScans{0x48, 0x8D};
    case SDLK_DOWN:
      return NavScans{0x50, 0x91};
    case SDLK_LEFT:
      return NavScans{0x4B, 0x73};
    case SDLK_RIGHT:
      return NavScans{0x4D, 0x74};
    case SDLK_PAGEUP:
      return NavScans{0x49, 0x84};
    case SDLK_PAGEDOWN:
      return NavScans{0x51, 0x76};
    case SDLK_HOME:
      return NavScans{0x47, 0x77};
    case SDLK_END:
      return NavScans{0x4F, 0x75};
    case SDLK_INSERT:
      return NavScans{0x52, 0x92};
    case SDLK_DELETE:
      return NavScans{0x53, 0x93};
    default:
      break;
  }
  if (num_lock) return std::nullopt;
  switch (sym) {
    case SDLK_KP_8:
      return NavScans{0x48, 0x8D};
    case SDLK_KP_2:
      return NavScans{0x50, 0x91};
    case SDLK_KP_4:
      return NavScans{0x4B, 0x73};
    case SDLK_KP_6:
      return NavScans{0x4D, 0x74};
    case SDLK_KP_9:
      return NavScans{0x49, 0x84};
    case SDLK_KP_3:
      return NavScans{0x51, 0x76};
    case SDLK_KP_7:
      return NavScans{0x47, 0x77};
    case SDLK_KP_1:
      return NavScans{0x4F, 0x75};
    case SDLK_KP_0:
      return NavScans{0x52, 0x92};
    case SDLK_KP_PERIOD:
      return NavScans{0x53, 0x93};
    default:
      return std::nullopt;
  }
}

bool IsModifier(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

// The letter a key shows: the layout's own when it is a Latin letter, else
// the letter of its place on a US keyboard (a Cyrillic or Greek layout).
char LetterOf(SDL_Keycode sym, SDL_Scancode scancode) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<char>(sym);
  if (sym > 127 && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return static_cast<char>('a' + (scancode - SDL_SCANCODE_A));
  }
  return 0;
}

char DigitOf(SDL_Keycode sym, SDL_Scancode scancode) {
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<char>(sym);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  return scancode == SDL_SCANCODE_0 ? '0' : 0;
}

// Alt with a letter or a digit; nothing for other keys.
std::optional<pc::KeyStroke> AltKey(char letter, char digit) {
  if (letter != 0) return pc::KeyStroke{0, UsScanCodeForChar(letter)};
  if (digit >= '1' && digit <= '9') {
    return pc::KeyStroke{0, static_cast<std::uint8_t>(0x78 + digit - '1')};
  }
  if (digit == '0') return pc::KeyStroke{0, 0x81};
  return std::nullopt;
}

std::uint8_t LowerCase(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

}  // namespace

std::uint8_t PcScanCode(SDL_Scancode scancode) {
  // SDL_SCANCODE_A (4) to SDL_SCANCODE_KP_PERIOD (99), in SDL's order.
  static constexpr std::array<std::uint8_t, 96> kScans = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23,  // a b c d e f g h
      0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19,  // i j k l m n o p
      0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D,  // q r s t u v w x
      0x15, 0x2C, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,  // y z 1 2 3 4 5 6
      0x08, 0x09, 0x0A, 0x0B, 0x1C, 0x01, 0x0E, 0x0F,  // 7 8 9 0 Enter Esc Bksp Tab
      0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B, 0x2B, 0x27,  // Space - = [ ] \ # ;
      0x28, 0x29, 0x33, 0x34, 0x35, 0x3A, 0x3B, 0x3C,  // ' ` , . / Caps F1 F2
      0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44,  // F3 .. F10
      0x57, 0x58, 0x00, 0x46, 0x00, 0x52, 0x47, 0x49,  // F11 F12 PrtSc Scroll Pause Ins Home PgUp
      0x53, 0x4F, 0x51, 0x4D, 0x4B, 0x50, 0x48, 0x45,  // Del End PgDn Right Left Down Up NumLock
      0x35, 0x37, 0x4A, 0x4E, 0x1C, 0x4F, 0x50, 0x51,  // KP / * - + Enter 1 2 3
      0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,  // KP 4 5 6 7 8 9 0 .
  };
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_KP_PERIOD) {
    return kScans[static_cast<std::size_t>(scancode - SDL_SCANCODE_A)];
  }
  switch (scancode) {
    case SDL_SCANCODE_NONUSBACKSLASH:
      return 0x56;  // the key beside the left Shift of European keyboards
    case SDL_SCANCODE_INTERNATIONAL1:
      return 0x73;
    case SDL_SCANCODE_INTERNATIONAL3:
      return 0x7D;
    default:
      return 0;
  }
}

TranslatedKey KeyTranslator::key_down(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  if (IsModifier(scancode)) return TranslatedKey{};
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool left_alt = (mod & KMOD_LALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool num_lock = (mod & KMOD_NUM) != 0;
  const Shift state = alt     ? Shift::kAlt
                      : ctrl  ? Shift::kCtrl
                      : shift ? Shift::kShift
                              : Shift::kNone;
  // Whatever text this press types belongs to a key given here.
  role_ = TextRole::kDropped;
  scan_ = 0;

  if (ctrl && (sym == SDLK_PAUSE || scancode == SDL_SCANCODE_PAUSE || sym == SDLK_c)) {
    return TranslatedKey{KeyAction::kBreak, {}};
  }
  if (const auto function = FunctionKey(sym, state)) return *function;
  if (const auto nav = NavigationKey(sym, num_lock)) {
    if (alt) return TranslatedKey{};
    return Extended(ctrl ? nav->ctrl : nav->plain);
  }

  switch (sym) {
    case SDLK_ESCAPE:
      return Key(27, 0x01);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return TranslatedKey{KeyAction::kToggleFullscreen, {}};
      return ctrl ? Key(10, 0x1C) : Key(13, 0x1C);
    case SDLK_TAB:
      return shift ? Extended(0x0F) : Key(9, 0x0F);
    case SDLK_BACKSPACE:
      return ctrl ? Key(127, 0x0E) : Key(8, 0x0E);
    default:
      break;
  }

  const char letter = LetterOf(sym, scancode);
  if (ctrl) {
    if (letter != 0)
      return Key(static_cast<std::uint8_t>(letter - 'a' + 1), UsScanCodeForChar(letter));
    return TranslatedKey{};
  }
  const auto alt_key = AltKey(letter, DigitOf(sym, scancode));
  if (left_alt) return alt_key ? TranslatedKey{KeyAction::kKey, *alt_key} : TranslatedKey{};

  scan_ = PcScanCode(scancode);
  if (alt) {
    // Right Alt is AltGr on many layouts: the text it types decides.
    role_ = TextRole::kAltUnlessOwn;
    own_char_ = 0;
    if (const auto own = Cp437FromUnicode(static_cast<char32_t>(sym))) own_char_ = *own;
    alt_key_ = alt_key;
  } else {
    role_ = TextRole::kTyped;
  }
  return TranslatedKey{};
}

std::vector<pc::KeyStroke> KeyTranslator::text_input(std::string_view utf8) {
  const std::vector<std::uint8_t> chars = Cp437FromUtf8(utf8);
  std::vector<pc::KeyStroke> keys;
  const TextRole role = role_;
  const std::uint8_t scan = scan_;
  // Text that follows without a key press of its own (an input method's)
  // belongs to no key.
  role_ = TextRole::kTyped;
  scan_ = 0;
  if (role == TextRole::kDropped) return keys;
  if (role == TextRole::kAltUnlessOwn && chars.size() == 1 && own_char_ != 0 &&
      LowerCase(chars[0]) == LowerCase(own_char_)) {
    if (alt_key_) keys.push_back(*alt_key_);
    return keys;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    keys.push_back(pc::KeyStroke{chars[i], i == 0 ? scan : std::uint8_t{0}});
  }
  return keys;
}

}  // namespace host
