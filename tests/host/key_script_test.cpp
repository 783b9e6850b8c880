/*
 * Checks the script parser by its commands and error texts, then runs parsed scripts against a
 * fake machine. Parse turns text into commands, a KeyScript takes them, and the tests call poll by
 * hand, changing the fake's keys, seen count or clock in between. What the script did is read back
 * from the same fake, so the order of changes and polls matters.
 */
#include "host/input/key_script.h"

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

namespace {

// Stands in for the machine: a keyboard buffer and a clock.
class FakeMachine final : public pc::InputContext {
 public:
  pc::Cycles now() const override { return now_; }
  bool keyboard_idle() const override { return keys.empty(); }
  std::uint64_t empty_keyboard_seen() const override { return seen; }
  // The program takes every key and then looks again.
  void read_all() {
    keys.clear();
    ++seen;
  }
  // Clearing keys does not move this count, which lets a test hold "the keys were taken" and "the
  // program looked again" apart.
  std::uint64_t seen = 0;
  void press_key(pc::KeyStroke key) override { keys.push_back(key); }
  void press_break() override { ++breaks; }
  void save_screenshot(const std::filesystem::path& path) override {
    shots.push_back(path.string());
  }

  pc::Cycles now_ = 0;
  std::deque<pc::KeyStroke> keys;
  int breaks = 0;
  std::vector<std::string> shots;
};

std::vector<host::ScriptCommand> Parse(const std::string& text) {
  std::istringstream in(text);
  auto parsed = host::ParseKeyScript(in, "keys.txt");
  // The error text is read only when the check fails. The get below then throws on the wrong
  // alternative, so no test goes on with a script that did not parse.
  EXPECT_TRUE(std::holds_alternative<std::vector<host::ScriptCommand>>(parsed))
      << std::get<host::ScriptError>(parsed).message;
  return std::get<std::vector<host::ScriptCommand>>(parsed);
}

TEST(KeyScript, RefusesBadLinesNamingTheLine) {
  const std::pair<const char*, const char*> bad[] = {
      {"key\n", "keys.txt:1:"},       {"# ok\nkey nosuchkey\n", "keys.txt:2:"},
      {"wait\n", "keys.txt:1:"},      {"wait 3x\n", "keys.txt:1:"},
      {"shot\n", "keys.txt:1:"},      {"press esc\n", "keys.txt:1:"},
      {"break now\n", "keys.txt:1:"},
  };
  for (const auto& [text, where] : bad) {
    std::istringstream in(text);
    const auto parsed = host::ParseKeyScript(in, "keys.txt");
    const auto* error = std::get_if<host::ScriptError>(&parsed);
    ASSERT_NE(error, nullptr) << text;
    EXPECT_EQ(error->message.rfind(where, 0), 0u) << error->message;
  }
}

TEST(KeyScript, RefusesNumbersOutOfRangeNamingTheLine) {
  // A number that is too large gets a different message from a malformed one: 4294967296 is 2^32,
  // one past the limit, while -1 and 1e3 do not count as numbers at all.
  const std::pair<const char*, const char*> bad[] = {
      {"wait 1\nwait 99999999999999999999\n",
       "keys.txt:2: wait 99999999999999999999 is out of range"},
      {"wait 4294967296\n", "keys.txt:1: wait 4294967296 is out of range"},
      {"key code:256\n", "keys.txt:1: key 'code:256' is out of range"},
      {"key esc ext:0x100\n", "keys.txt:1: key 'ext:0x100' is out of range"},
      {"key code:99999999999999999999\n", "keys.txt:1: key 'code:99999999999999999999' is out"},
      {"wait -1\n", "keys.txt:1: wait takes one number"},
      {"wait 1e3\n", "keys.txt:1: wait takes one number"},
  };
  for (const auto& [text, message] : bad) {
    std::istringstream in(text);
    const auto parsed = host::ParseKeyScript(in, "keys.txt");
    const auto* error = std::get_if<host::ScriptError>(&parsed);
    ASSERT_NE(error, nullptr) << text;
    EXPECT_EQ(error->message.rfind(message, 0), 0u) << error->message;
  }
  // The largest of each is taken as written.
  const auto last = Parse("wait 4294967295\nkey code:255 ext:0xFF\n");
  ASSERT_EQ(last.size(), 2u);
  // The product is about 1.76e13, so the wait has to be computed in 64 bits.
  EXPECT_EQ(std::get<host::ScriptWait>(last[0]).cycles, 4294967295ull * pc::kFastTickCycles);
  EXPECT_EQ(std::get<host::ScriptKeys>(last[1]).keys[0].code, 255);
  EXPECT_EQ(std::get<host::ScriptKeys>(last[1]).keys[1].scan, 255);
}

TEST(KeyScript, KeysOfALineGoTogetherAndTheNextLineWaitsUntilTheyAreRead) {
  // A # starts a comment on the key line but is plain text on the type line, so "Hi #1" must
  // arrive whole.
  host::KeyScript script(Parse("key alt-f pgdn  # two keys\ntype Hi #1\n"));
  FakeMachine m;
  script.poll(m, true);
  ASSERT_EQ(m.keys.size(), 2u);
  EXPECT_EQ(m.keys[0].code, 0);
  EXPECT_EQ(m.keys[0].scan, 0x21);
  EXPECT_EQ(m.keys[1].scan, 0x51);
  script.poll(m, true);
  EXPECT_EQ(m.keys.size(), 2u);
  // Taken, but the program has not looked again: a person would not have
  // typed yet.
  m.keys.clear();
  script.poll(m, true);
  EXPECT_TRUE(m.keys.empty());
  ++m.seen;
  script.poll(m, true);
  std::string typed;
  for (const auto k : m.keys) typed += static_cast<char>(k.code);
  EXPECT_EQ(typed, "Hi #1");
}

TEST(KeyScript, WaitsTicksOfTheTimerAndSaysWhenItIsDue) {
  host::KeyScript script(Parse("wait 3  # a comment\nkey esc\n"));
  FakeMachine m;
  m.now_ = 100;
  script.poll(m, true);
  EXPECT_TRUE(m.keys.empty());
  // The wait counts from the poll that reaches it, not from cycle 0: 100 + 12288 = 12388. At 12387
  // the key must still be held back.
  EXPECT_EQ(script.next_due(m), 100 + 3 * 4096u);
  m.now_ = 100 + 3 * 4096 - 1;
  script.poll(m, true);
  EXPECT_TRUE(m.keys.empty());
  m.now_ += 1;
  script.poll(m, true);
  ASSERT_EQ(m.keys.size(), 1u);
  EXPECT_EQ(m.keys[0].code, 27);
  EXPECT_FALSE(script.next_due(m));
}

TEST(KeyScript, ShotWaitsForAKeyboardPollAfterTheKeysAboveAreRead) {
  host::KeyScript script(Parse("key esc\nshot a.png\n"));
  FakeMachine m;
  script.poll(m, true);
  script.poll(m, true);
  EXPECT_TRUE(m.shots.empty());
  m.keys.clear();
  // An empty buffer is not enough for a shot when the second argument is false. The next call
  // passes true and takes it although seen has not moved, which would not do for a line of keys.
  script.poll(m, false);
  EXPECT_TRUE(m.shots.empty());
  script.poll(m, true);
  EXPECT_EQ(m.shots, std::vector<std::string>{"a.png"});
}

TEST(KeyScript, TheEndOfTheScriptClosesOnce) {
  host::KeyScript script(Parse("break\n"));
  FakeMachine m;
  script.poll(m, true);
  EXPECT_EQ(m.breaks, 1);
  EXPECT_FALSE(script.finished());
  // The first break came from the script's line, this one from running out of lines. Only then
  // does finished turn true, and a further poll adds nothing.
  script.poll(m, true);
  EXPECT_EQ(m.breaks, 2);
  EXPECT_TRUE(script.finished());
  script.poll(m, true);
  EXPECT_EQ(m.breaks, 2);
}

}  // namespace
