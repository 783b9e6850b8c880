/*
 * Feeds key presses and typed text to host::KeyTranslator and compares the action, character code
 * and BIOS scan code with tables. The first table calls key_down alone, for keys whose outcome
 * needs no text. The second plays key_down and then text_input on one translator, because a
 * character's code comes from the text while its scan code comes from the press before it. Both
 * make a new translator for each case, so no remembered press leaks from one case into the next.
 */
#include "host/video/sdl_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One press and its expected outcome. Keys without a character have code 0 and are told apart by
// scan alone; for actions other than kKey both numbers must be 0.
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
constexpr auto kFullscreen = host::KeyAction::kToggleFullscreen;

TEST(SdlKeys, KeyPressesThatTypeNoTextBecomeBiosKeyStrokes) {
  // The modifier changes the scan code of a function key, not just its code: F1 is 0x3B, Shift+F3
  // 0x56, Ctrl+F3 0x60 and Alt+F1 0x68. F11 and F12 don't continue the run of F1 to F10: F10 is
  // 0x44, but F12 is 0x86. Left and right Ctrl and Shift count alike, and so do both Alt keys when
  // no text is involved.
  const KeyCase cases[] = {
      {"KP 8", SDLK_KP_8, KMOD_NONE, kKey, 0, 0x48},
      {"KP 3", SDLK_KP_3, KMOD_NONE, kKey, 0, 0x51},
      {"KP Enter", SDLK_KP_ENTER, KMOD_NUM, kKey, 13, 0x1C},
      {"Escape", SDLK_ESCAPE, KMOD_NONE, kKey, 27, 0x01},
      {"Enter", SDLK_RETURN, KMOD_NONE, kKey, 13, 0x1C},
      {"Ctrl+Enter", SDLK_RETURN, KMOD_LCTRL, kKey, 10, 0x1C},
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
      {"AltGr+F7", SDLK_F7, KMOD_RALT, kKey, 0, 0x6E},
      {"Alt+F11", SDLK_F11, KMOD_LALT, kKey, 0, 0x8B},
      {"Alt+f", SDLK_f, KMOD_LALT, kKey, 0, 0x21},
      {"Alt+Shift+f", SDLK_f, KMOD_LALT | KMOD_LSHIFT, kKey, 0, 0x21},
      {"Alt+1", SDLK_1, KMOD_LALT, kKey, 0, 0x78},
      {"Alt+0", SDLK_0, KMOD_LALT, kKey, 0, 0x81},
      {"Ctrl+a", SDLK_a, KMOD_LCTRL, kKey, 1, 0x1E},
      {"Ctrl+z", SDLK_z, KMOD_RCTRL, kKey, 26, 0x2C},
      {"Ctrl+c", SDLK_c, KMOD_LCTRL, kBreak, 0, 0},
      {"Ctrl+Pause", SDLK_PAUSE, KMOD_LCTRL, kBreak, 0, 0},
      {"Alt+Enter", SDLK_RETURN, KMOD_LALT, kFullscreen, 0, 0},
      {"AltGr+KP Enter", SDLK_KP_ENTER, KMOD_RALT, kFullscreen, 0, 0},
      {"Pause", SDLK_PAUSE, KMOD_NONE, kNone, 0, 0},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, kNone, 0, 0},
      {"Ctrl+1", SDLK_1, KMOD_LCTRL, kNone, 0, 0},
      {"Alt+Up", SDLK_UP, KMOD_LALT, kNone, 0, 0},
      {"a, typed as text", SDLK_a, KMOD_NONE, kNone, 0, 0},
  };
  for (const KeyCase& c : cases) {
    host::KeyTranslator keys;
    // The scancode is looked up from the key symbol, so here symbol and position agree. Layouts
    // where they differ are covered by the typing cases, which give both.
    const host::TranslatedKey got = keys.key_down(c.sym, SDL_GetScancodeFromKey(c.sym), c.mod);
    EXPECT_EQ(got.action, c.action) << c.what;
    EXPECT_EQ(got.key.code, c.code) << c.what;
    EXPECT_EQ(got.key.scan, c.scan) << c.what;
  }
}

// A key press as a layout gives it, and the text it typed ("" for none).
struct Press {
  // What the key means in the user's layout, such as z on a German keyboard.
  SDL_Keycode sym;
  // Where the key sits, named after the US layout: the German z has SDL_SCANCODE_Y.
  SDL_Scancode scancode;
  Uint16 mod;
  // UTF-8, as SDL delivers it. The loop below reads its first byte, so it must not be null.
  const char* text;
};

// A run of presses and the strokes expected from key_down and text_input together, in order. An
// empty list of keys means that neither may give any.
struct TypingCase {
  const char* what;
  std::vector<Press> presses;
  std::vector<pc::KeyStroke> keys;
};

TEST(SdlKeys, CharactersComeFromTheTextTheLayoutTypes) {
  // Typed characters take their scan code from the position: German z gives 0x15, the US y. With
  // Alt the letter decides instead, so German Alt+z gives 0x2C, the scan code of Z; a Cyrillic
  // letter has no such code, so there the position counts again. Right Alt is AltGr if it changes
  // the text, as q to @, and plain Alt if the text is just the key's own character, as f.
  const TypingCase cases[] = {
      {"a", {{SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a"}}, {{'a', 0x1E}}},
      {"Shift+a", {{SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, "A"}}, {{'A', 0x1E}}},
      {"German z, on the key of the US y",
       {{SDLK_z, SDL_SCANCODE_Y, KMOD_NONE, "z"}},
       {{'z', 0x15}}},
      {"German colon, Shift with the period key",
       {{SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_LSHIFT, ":"}},
       {{':', 0x34}}},
      {"German backslash, AltGr with the sharp s key",
       {{0xDF, SDL_SCANCODE_MINUS, KMOD_RALT, "\\"}},
       {{'\\', 0x0C}}},
      {"German at sign, AltGr+q", {{SDLK_q, SDL_SCANCODE_Q, KMOD_RALT, "@"}}, {{'@', 0x10}}},
      {"US Right Alt+f is Alt+F", {{SDLK_f, SDL_SCANCODE_F, KMOD_RALT, "f"}}, {{0, 0x21}}},
      {"US Right Alt+Shift+f",
       {{SDLK_f, SDL_SCANCODE_F, KMOD_RALT | KMOD_LSHIFT, "F"}},
       {{0, 0x21}}},
      {"Right Alt+2 is Alt+2", {{SDLK_2, SDL_SCANCODE_2, KMOD_RALT, "2"}}, {{0, 0x79}}},
      {"Right Alt+- is nothing", {{SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_RALT, "-"}}, {}},
      {"German umlaut in code page 437",
       {{0xE4, SDL_SCANCODE_APOSTROPHE, KMOD_NONE, "\xC3\xA4"}},
       {{0x84, 0x28}}},
      {"dead circumflex, then e",
       {{SDLK_CARET, SDL_SCANCODE_GRAVE, KMOD_NONE, ""},
        {SDLK_e, SDL_SCANCODE_E, KMOD_NONE, "\xC3\xAA"}},
       {{0x88, 0x12}}},
      {"euro sign, not in code page 437",
       {{SDLK_e, SDL_SCANCODE_E, KMOD_RALT, "\xE2\x82\xAC"}},
       {}},
      {"French a, on the key of the US q",
       {{SDLK_a, SDL_SCANCODE_Q, KMOD_NONE, "a"}},
       {{'a', 0x10}}},
      {"French Alt+a gives the scan code of A",
       {{SDLK_a, SDL_SCANCODE_Q, KMOD_LALT, "a"}},
       {{0, 0x1E}}},
      {"German Alt+z gives the scan code of Z",
       {{SDLK_z, SDL_SCANCODE_Y, KMOD_LALT, "z"}},
       {{0, 0x2C}}},
      {"Russian Alt with the F key",
       {{0x0430, SDL_SCANCODE_F, KMOD_LALT, "\xD0\xB0"}},
       {{0, 0x21}}},
      {"Ctrl+a types no text", {{SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, "a"}}, {{1, 0x1E}}},
      {"space", {{SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE, " "}}, {{' ', 0x39}}},
      {"Num Lock keypad 5", {{SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM, "5"}}, {{'5', 0x4C}}},
      {"Shift alone between a key and its text",
       {{SDLK_a, SDL_SCANCODE_A, KMOD_NONE, ""},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, "a"}},
       {{'a', 0x1E}}},
      {"an input method's text after the key's",
       {{SDLK_a, SDL_SCANCODE_A, KMOD_NONE, "a"}, {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0, "bc"}},
       {{'a', 0x1E}, {'b', 0}, {'c', 0}}},
  };
  for (const TypingCase& c : cases) {
    host::KeyTranslator translator;
    std::vector<pc::KeyStroke> got;
    for (const Press& p : c.presses) {
      // SDLK_UNKNOWN marks text that arrives with no key press, as from an input method. Its
      // strokes have scan code 0.
      if (p.sym != SDLK_UNKNOWN) {
        const host::TranslatedKey key = translator.key_down(p.sym, p.scancode, p.mod);
        // A press that gives its stroke here must not give another through its text. Ctrl+a yields
        // {1, 0x1E} from key_down, and the "a" that follows has to add nothing.
        if (key.action == kKey) got.push_back(key.key);
      }
      if (*p.text != '\0') {
        // One text event may hold several characters: "bc" becomes two strokes.
        for (const pc::KeyStroke& k : translator.text_input(p.text)) got.push_back(k);
      }
    }
    // The loop below indexes c.keys by the size of got, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(got.size(), c.keys.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].code, c.keys[i].code) << c.what << " key " << i;
      EXPECT_EQ(got[i].scan, c.keys[i].scan) << c.what << " key " << i;
    }
  }
}

}  // namespace
