#include "host/sdl_keys.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
  const char* what;
  SDL_Keycode sym;
  Uint16 mod;
  host::KeyAction action;
  int code;
  int scan;
};

constexpr auto kKey = host::KeyAction::kKey;
constexpr auto kNone = host::KeyAction::kNone;
constexpr auto kBreak = host::KeyAction::kBreak;

TEST(SdlKeys, KeyPressesBecomeBiosKeyStrokes) {
  const KeyCase cases[] = {
      {"a", SDLK_a, KMOD_NONE, kKey, 'a', 0x1E},
      {"Shift+a", SDLK_a, KMOD_LSHIFT, kKey, 'A', 0x1E},
      {"Caps a", SDLK_a, KMOD_CAPS, kKey, 'A', 0x1E},
      {"Caps Shift+a", SDLK_a, KMOD_CAPS | KMOD_RSHIFT, kKey, 'a', 0x1E},
      {"Caps 1", SDLK_1, KMOD_CAPS, kKey, '1', 0x02},
      {"Shift+1", SDLK_1, KMOD_LSHIFT, kKey, '!', 0x02},
      {"Shift+\\", SDLK_BACKSLASH, KMOD_LSHIFT, kKey, '|', 0x2B},
      {"Shift+'", SDLK_QUOTE, KMOD_LSHIFT, kKey, '"', 0x28},
      {"space", SDLK_SPACE, KMOD_NONE, kKey, ' ', 0x39},
      {"Num Lock KP 5", SDLK_KP_5, KMOD_NUM, kKey, '5', 0x06},
      {"KP 8", SDLK_KP_8, KMOD_NONE, kKey, 0, 0x48},
      {"KP 3", SDLK_KP_3, KMOD_NONE, kKey, 0, 0x51},
      {"KP Enter", SDLK_KP_ENTER, KMOD_NUM, kKey, 13, 0x1C},
      {"Escape", SDLK_ESCAPE, KMOD_NONE, kKey, 27, 0x01},
      {"Enter", SDLK_RETURN, KMOD_NONE, kKey, 13, 0x1C},
      {"Tab", SDLK_TAB, KMOD_NONE, kKey, 9, 0x0F},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, kKey, 0, 0x0F},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, kKey, 8, 0x0E},
      {"Up", SDLK_UP, KMOD_NUM, kKey, 0, 0x48},
      {"Delete", SDLK_DELETE, KMOD_NONE, kKey, 0, 0x53},
      {"Page Up", SDLK_PAGEUP, KMOD_NONE, kKey, 0, 0x49},
      {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, kKey, 0, 0x74},
      {"F1", SDLK_F1, KMOD_NONE, kKey, 0, 0x3B},
      {"F10", SDLK_F10, KMOD_NONE, kKey, 0, 0x44},
      {"F12", SDLK_F12, KMOD_NONE, kKey, 0, 0x86},
      {"Shift+F3", SDLK_F3, KMOD_LSHIFT, kKey, 0, 0x56},
      {"Shift+F6", SDLK_F6, KMOD_RSHIFT, kKey, 0, 0x59},
      {"Ctrl+F3", SDLK_F3, KMOD_RCTRL, kKey, 0, 0x60},
      {"Alt+F1", SDLK_F1, KMOD_LALT, kKey, 0, 0x68},
      {"Alt+F7", SDLK_F7, KMOD_LALT, kKey, 0, 0x6E},
      {"Alt+F11", SDLK_F11, KMOD_LALT, kKey, 0, 0x8B},
      {"Alt+f", SDLK_f, KMOD_LALT, kKey, 0, 0x21},
      {"Alt+Shift+f", SDLK_f, KMOD_LALT | KMOD_LSHIFT, kKey, 0, 0x21},
      {"Alt+1", SDLK_1, KMOD_RALT, kKey, 0, 0x78},
      {"Ctrl+a", SDLK_a, KMOD_LCTRL, kKey, 1, 0x1E},
      {"Ctrl+z", SDLK_z, KMOD_RCTRL, kKey, 26, 0x2C},
      {"Ctrl+c", SDLK_c, KMOD_LCTRL, kBreak, 0, 0},
      {"Ctrl+Pause", SDLK_PAUSE, KMOD_LCTRL, kBreak, 0, 0},
      {"Pause", SDLK_PAUSE, KMOD_NONE, kNone, 0, 0},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, kNone, 0, 0},
      {"Ctrl+1", SDLK_1, KMOD_LCTRL, kNone, 0, 0},
  };
  for (const KeyCase& c : cases) {
    const host::TranslatedKey got =
        host::TranslateKeyDown(c.sym, SDL_GetScancodeFromKey(c.sym), c.mod);
    EXPECT_EQ(got.action, c.action) << c.what;
    EXPECT_EQ(got.key.code, c.code) << c.what;
    EXPECT_EQ(got.key.scan, c.scan) << c.what;
  }
}

}  // namespace
