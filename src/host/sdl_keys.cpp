/*
 * Turns an SDL key-down event into the character and scan code pair a BIOS keyboard read returns.
 * TranslateKeyDown tries the groups of keys in a fixed order, and the first match wins: break,
 * function keys, navigation, a few control keys, keypad characters, then printable ASCII. The
 * helpers before it each know one group and report no match with nullopt or 0. Nothing is kept
 * between calls.
 */
#include "host/sdl_keys.h"

#include <optional>

#include "host/key_names.h"

namespace host {
namespace {

// The order matters: the values index the scan code tables in FunctionKey.
enum class Shift { kNone, kShift, kCtrl, kAlt };

TranslatedKey Key(std::uint8_t code, std::uint8_t scan) {
  return TranslatedKey{KeyAction::kKey, pc::KeyStroke{code, scan}};
}
// Code 0 tells the program that the key has no character and must be known by its scan code.
TranslatedKey Extended(std::uint8_t scan) { return Key(0, scan); }

// Function keys: the BIOS gives each shift state its own scan code.
std::optional<TranslatedKey> FunctionKey(SDL_Keycode sym, Shift shift) {
  int n = 0;  // 1..12
  if (sym >= SDLK_F1 && sym <= SDLK_F12) n = static_cast<int>(sym - SDLK_F1) + 1;
  if (n == 0) return std::nullopt;
  if (n <= 10) {
    // One base per Shift value, F1 first: Ctrl-F3 is 0x5E + 2 = 0x60.
    static constexpr std::uint8_t kBase[] = {0x3B, 0x54, 0x5E, 0x68};
    return Extended(static_cast<std::uint8_t>(kBase[static_cast<int>(shift)] + n - 1));
  }
  // F11 and F12 lie outside the runs of the first ten, in pairs: Shift-F12 is 0x87 + 1 = 0x88.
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
  // With Num Lock on the keypad types digits, which KeypadChar handles later.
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

// The character a keypad key types with Num Lock on, or that it always types.
char KeypadChar(SDL_Keycode sym, bool num_lock) {
  switch (sym) {
    case SDLK_KP_DIVIDE:
      return '/';
    case SDLK_KP_MULTIPLY:
      return '*';
    case SDLK_KP_MINUS:
      return '-';
    case SDLK_KP_PLUS:
      return '+';
    default:
      break;
  }
  if (!num_lock) return 0;
  // SDL numbers keypad 1 to 9 in a row with 0 after 9, so 0 needs its own test.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<char>('1' + (sym - SDLK_KP_1));
  if (sym == SDLK_KP_0) return '0';
  if (sym == SDLK_KP_PERIOD) return '.';
  return 0;
}

// What Shift does to a key of the US layout.
char UsShifted(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  // The two strings pair up by position and must stay equally long: '2' is at index 1, and so is
  // '@'.
  static constexpr std::string_view kPlain = "1234567890-=[]\\;',./`";
  static constexpr std::string_view kShifted = "!@#$%^&*()_+{}|:\"<>?~";
  const auto at = kPlain.find(c);
  return at == std::string_view::npos ? c : kShifted[at];
}

}  // namespace

TranslatedKey TranslateKeyDown(SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  const bool num_lock = (mod & KMOD_NUM) != 0;
  // With several modifiers held, Alt wins over Ctrl, and Ctrl over Shift.
  const Shift state = alt     ? Shift::kAlt
                      : ctrl  ? Shift::kCtrl
                      : shift ? Shift::kShift
                              : Shift::kNone;

  // Tested first, or Ctrl-C would come out below as the plain character 3.
  if (ctrl && (sym == SDLK_PAUSE || scancode == SDL_SCANCODE_PAUSE || sym == SDLK_c)) {
    return TranslatedKey{KeyAction::kBreak, {}};
  }
  if (const auto function = FunctionKey(sym, state)) return *function;
  if (const auto nav = NavigationKey(sym, num_lock)) {
    // Alt with a navigation key types nothing; Shift makes no difference to one.
    if (alt) return TranslatedKey{};
    return Extended(ctrl ? nav->ctrl : nav->plain);
  }

  switch (sym) {
    case SDLK_ESCAPE:
      return Key(27, 0x01);
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ctrl ? Key(10, 0x1C) : Key(13, 0x1C);
    case SDLK_TAB:
      // Shift-Tab has no character, only Tab's scan code.
      return shift ? Extended(0x0F) : Key(9, 0x0F);
    case SDLK_BACKSPACE:
      return ctrl ? Key(127, 0x0E) : Key(8, 0x0E);
    default:
      break;
  }

  // Keypad key codes lie far above ASCII, so the range check below would drop them.
  if (const char c = KeypadChar(sym, num_lock); c != 0) {
    const auto key = KeyStrokeForChar(c);
    return key ? Key(key->code, key->scan) : TranslatedKey{};
  }

  // Modifiers pressed alone end here too, as their key codes are outside printable ASCII.
  if (sym < 32 || sym > 126) return TranslatedKey{};
  const char base = static_cast<char>(sym);
  const std::uint8_t scan = UsScanCodeForChar(base);
  const bool letter = base >= 'a' && base <= 'z';
  if (alt) {
    if (letter) return Extended(scan);
    // Alt-1 is 0x78 and Alt-9 is 0x80; 0 follows 9 as on the key row, hence 0x81.
    if (base >= '1' && base <= '9') return Extended(static_cast<std::uint8_t>(0x78 + base - '1'));
    if (base == '0') return Extended(0x81);
    return TranslatedKey{};
  }
  if (ctrl) {
    // Letters become control codes 1 to 26: Ctrl-A gives 1, Ctrl-Z 26.
    if (letter) return Key(static_cast<std::uint8_t>(base - 'a' + 1), scan);
    return TranslatedKey{};
  }
  // Caps Lock reaches letters only, and Shift undoes it.
  const bool shifted = letter ? shift != caps : shift;
  // With Caps Lock on, A types 'A', Shift-A types 'a', and 1 still types '1'.
  const char typed = shifted ? UsShifted(base) : base;
  return Key(static_cast<std::uint8_t>(typed), scan);
}

}  // namespace host
