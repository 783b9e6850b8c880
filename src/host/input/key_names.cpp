/*
 * Turns key names and characters into pairs of character code and scan code. A name is tried first
 * against the fixed table, then as a single printable character, then as a code:N or ext:N number.
 * The character path and the scan code lookup share one US layout table, in which 0 stands for no
 * key. Nothing here keeps state, so calls may come in any order.
 */
#include "host/input/key_names.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <utility>

namespace host {
namespace {

struct NamedKey {
  std::string_view name;
  pc::KeyStroke key;
};

// Keys that type no character carry code 0, and the scan code alone tells them apart.
constexpr pc::KeyStroke Extended(std::uint8_t scan) { return pc::KeyStroke{0, scan}; }

constexpr std::array kNamedKeys = {
    NamedKey{"esc", {27, 0x01}},          NamedKey{"enter", {13, 0x1C}},
    NamedKey{"tab", {9, 0x0F}},           NamedKey{"space", {32, 0x39}},
    NamedKey{"bksp", {8, 0x0E}},          NamedKey{"up", Extended(0x48)},
    NamedKey{"down", Extended(0x50)},     NamedKey{"left", Extended(0x4B)},
    NamedKey{"right", Extended(0x4D)},    NamedKey{"pgup", Extended(0x49)},
    NamedKey{"pgdn", Extended(0x51)},     NamedKey{"del", Extended(0x53)},
    NamedKey{"f1", Extended(0x3B)},       NamedKey{"f2", Extended(0x3C)},
    NamedKey{"f3", Extended(0x3D)},       NamedKey{"f4", Extended(0x3E)},
    NamedKey{"f5", Extended(0x3F)},       NamedKey{"f6", Extended(0x40)},
    NamedKey{"f7", Extended(0x41)},       NamedKey{"f8", Extended(0x42)},
    NamedKey{"f9", Extended(0x43)},       NamedKey{"f10", Extended(0x44)},
    NamedKey{"f11", Extended(0x85)},      NamedKey{"f12", Extended(0x86)},
    NamedKey{"alt-f", Extended(0x21)},    NamedKey{"alt-f1", Extended(0x68)},
    NamedKey{"alt-f2", Extended(0x69)},   NamedKey{"alt-f3", Extended(0x6A)},
    NamedKey{"alt-f4", Extended(0x6B)},   NamedKey{"alt-f5", Extended(0x6C)},
    NamedKey{"alt-f6", Extended(0x6D)},   NamedKey{"alt-f7", Extended(0x6E)},
    NamedKey{"shift-f3", Extended(0x56)}, NamedKey{"shift-f6", Extended(0x59)},
    NamedKey{"ctrl-f1", Extended(0x5E)},  NamedKey{"ctrl-f2", Extended(0x5F)},
    NamedKey{"ctrl-f3", Extended(0x60)},  NamedKey{"ctrl-right", Extended(0x74)},
};

// Scan codes of the US keyboard for ASCII 32..126, unshifted and shifted
// characters alike.
constexpr std::array<std::uint8_t, 95> kUsScanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

// Out of range is kept apart from malformed so that KeyCodeOutOfRange can give a script's author a
// more exact message.
enum class Number { kValid, kOutOfRange, kMalformed };

// A number 0..255, decimal or 0x hex, nothing else.
Number ParseByte(std::string_view text, std::uint8_t& out) {
  int base = 10;
  // The prefix needs a digit after it to count: a bare "0x" stays decimal, stops at the x and is
  // malformed. "0x1F" loses its prefix and gives 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return Number::kMalformed;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // This test comes before the range test because from_chars runs past all the digits even when
  // they overflow. So "99999999999" reaches the end and is out of range, while "12x" and "-1" stop
  // early and are malformed.
  if (end != text.data() + text.size()) return Number::kMalformed;
  if (error == std::errc::result_out_of_range || (error == std::errc{} && value > 255)) {
    return Number::kOutOfRange;
  }
  if (error != std::errc{}) return Number::kMalformed;
  out = static_cast<std::uint8_t>(value);
  return Number::kValid;
}

// The number of a code:N or ext:N name, and whether it is code:.
std::optional<std::pair<std::string_view, bool>> CodeNumber(std::string_view name) {
  // Only the prefix is judged here; "code:" alone still returns a number, an empty one, which
  // ParseByte calls malformed.
  if (name.starts_with("code:")) return std::pair{name.substr(5), true};
  if (name.starts_with("ext:")) return std::pair{name.substr(4), false};
  return std::nullopt;
}

}  // namespace

std::uint8_t UsScanCodeForChar(char c) {
  // Through unsigned char, bytes from 128 up stay above 126 instead of turning negative where char
  // is signed.
  const auto u = static_cast<unsigned char>(c);
  if (u < 32 || u > 126) return 0;
  // The table starts at the space: 'A' is 65, entry 33, and 'a' is 97, entry 65; both hold 0x1E,
  // the same key.
  return kUsScanCodes[u - 32];
}

std::optional<pc::KeyStroke> KeyStrokeForChar(char c) {
  // These four lie below 32, where the table lookup gives 0, so they need their own cases. A line
  // feed (10) has none and types nothing.
  switch (c) {
    case 13:
      return pc::KeyStroke{13, 0x1C};
    case 9:
      return pc::KeyStroke{9, 0x0F};
    case 8:
      return pc::KeyStroke{8, 0x0E};
    case 27:
      return pc::KeyStroke{27, 0x01};
    default:
      break;
  }
  const std::uint8_t scan = UsScanCodeForChar(c);
  if (scan == 0) return std::nullopt;
  return pc::KeyStroke{static_cast<std::uint8_t>(c), scan};
}

std::optional<pc::KeyStroke> KeyStrokeByName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    // The match is exact, case included: "Enter" is no key name.
    if (named.name == name) return named.key;
  }
  // Case survives in the code but not in the scan: "A" gives {65, 0x1E} and "a" gives {97, 0x1E}.
  if (name.size() == 1 && UsScanCodeForChar(name[0]) != 0) return KeyStrokeForChar(name[0]);
  if (const auto number = CodeNumber(name)) {
    std::uint8_t value = 0;
    if (ParseByte(number->first, value) != Number::kValid) return std::nullopt;
    // The number fills one half of the stroke and the other is 0: "ext:0x48" is the same stroke as
    // "up", "code:27" is Escape's code without its scan code.
    return number->second ? pc::KeyStroke{value, 0} : pc::KeyStroke{0, value};
  }
  return std::nullopt;
}

bool KeyCodeOutOfRange(std::string_view name) {
  const auto number = CodeNumber(name);
  std::uint8_t value = 0;
  // True just for the names KeyStrokeByName refuses for size, such as "code:256"; "code:abc" and
  // plain names give false.
  return number && ParseByte(number->first, value) == Number::kOutOfRange;
}

}  // namespace host
