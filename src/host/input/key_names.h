#pragma once
// Keys by name, as key scripts write them, and the key a character is typed
// with on a US keyboard. Codes are those the BIOS keyboard read returns.

#include <optional>
#include <string_view>

#include "pc/host_interfaces.h"

namespace host {

// esc enter tab space bksp up down left right pgup pgdn del f1..f12 alt-f
// alt-f1..alt-f7 shift-f3 shift-f6 ctrl-f1..ctrl-f3 ctrl-right, a single
// printable character, code:N (first code N) or ext:N (first code 0, scan N).
// N is decimal or 0x hex, 0 to 255.
std::optional<pc::KeyStroke> KeyStrokeByName(std::string_view name);
// code:N or ext:N with a well-formed N above 255.
bool KeyCodeOutOfRange(std::string_view name);

// The key that types c: a printable character, or one of Enter, Tab,
// Backspace and Escape by their control codes.
std::optional<pc::KeyStroke> KeyStrokeForChar(char c);

// PC scan code of the key that carries c on a US keyboard (shifted or not),
// 0 when no key does.
std::uint8_t UsScanCodeForChar(char c);

}  // namespace host
