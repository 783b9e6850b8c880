/*
 * Pins down the lookups that turn a key name or a single character into a BIOS code and scan pair.
 * Accepted names are compared with a table of exact pairs, refused ones must give an empty result,
 * and characters are swept over printable ASCII. The tests share no state.
 */
#include "host/input/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NamedCase {
  const char* name;
  int code;
  int scan;
};

TEST(KeyNames, NamesGiveTheCodesTheBiosReturns) {
  // Keys without a character have code 0 and are told apart by the scan alone. The code: and ext:
  // forms fill one half and leave the other 0, so ext:0 is still a key although both halves are 0.
  const NamedCase cases[] = {
      {"esc", 27, 0x01},    {"enter", 13, 0x1C},   {"tab", 9, 0x0F},        {"space", 32, 0x39},
      {"bksp", 8, 0x0E},    {"up", 0, 0x48},       {"down", 0, 0x50},       {"left", 0, 0x4B},
      {"right", 0, 0x4D},   {"pgup", 0, 0x49},     {"pgdn", 0, 0x51},       {"del", 0, 0x53},
      {"f1", 0, 0x3B},      {"f5", 0, 0x3F},       {"f10", 0, 0x44},        {"f11", 0, 0x85},
      {"f12", 0, 0x86},     {"alt-f", 0, 0x21},    {"alt-f1", 0, 0x68},     {"alt-f4", 0, 0x6B},
      {"alt-f7", 0, 0x6E},  {"shift-f3", 0, 0x56}, {"shift-f6", 0, 0x59},   {"ctrl-f1", 0, 0x5E},
      {"ctrl-f2", 0, 0x5F}, {"ctrl-f3", 0, 0x60},  {"ctrl-right", 0, 0x74}, {"a", 'a', 0x1E},
      {"A", 'A', 0x1E},     {"y", 'y', 0x15},      {"Y", 'Y', 0x15},        {"1", '1', 0x02},
      {"!", '!', 0x02},     {"0", '0', 0x0B},      {"|", '|', 0x2B},        {"\\", '\\', 0x2B},
      {"/", '/', 0x35},     {"?", '?', 0x35},      {"~", '~', 0x29},        {"_", '_', 0x0C},
      {"\"", '"', 0x28},    {"#", '#', 0x04},      {"code:65", 65, 0},      {"code:0x1b", 27, 0},
      {"code:255", 255, 0}, {"ext:0x3B", 0, 0x3B}, {"ext:81", 0, 81},       {"ext:0", 0, 0},
  };
  for (const NamedCase& c : cases) {
    const auto key = host::KeyStrokeByName(c.name);
    ASSERT_TRUE(key.has_value()) << c.name;
    EXPECT_EQ(key->code, c.code) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
  }
}

TEST(KeyNames, UnknownNamesAndBadNumbersAreRefused) {
  // Case matters, so ESC fails where esc works. A number must fit 0 to 255, with no sign, space or
  // trailing letter.
  const char* bad[] = {"",        "ESC",       "f13",       "f0",       "alt-f8",
                       "alt-g",   "ctrl-left", "code:",     "code:256", "code:-1",
                       "code:0x", "code:12a",  "code:0x1G", "ext:",     "ext:300",
                       "ext: 5",  "code:+5",   "aa",        "\t"};
  for (const char* name : bad) {
    EXPECT_FALSE(host::KeyStrokeByName(name).has_value()) << '"' << name << '"';
  }
}

TEST(KeyNames, EveryPrintableCharacterHasAKeyOfItsOwnCode) {
  for (int c = 32; c <= 126; ++c) {
    const auto key = host::KeyStrokeForChar(static_cast<char>(c));
    ASSERT_TRUE(key.has_value()) << c;
    EXPECT_EQ(key->code, c);
    EXPECT_NE(key->scan, 0) << c;
  }
  EXPECT_EQ(host::KeyStrokeForChar('\r')->scan, 0x1C);
  EXPECT_EQ(host::KeyStrokeForChar('\x1b')->scan, 0x01);
  EXPECT_FALSE(host::KeyStrokeForChar('\x7f').has_value());
  EXPECT_FALSE(host::KeyStrokeForChar('\x01').has_value());
  // This byte is negative where char is signed, so the refusal has to hold for both readings of
  // it.
  EXPECT_FALSE(host::KeyStrokeForChar(static_cast<char>(0xE9)).has_value());
}

}  // namespace
