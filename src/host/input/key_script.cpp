/*
 * Reads a key script into a list of commands, then plays that list against the emulated keyboard.
 * Parsing stops at the first bad line and returns its error in place of the list, so a script is
 * never half accepted. Playing is driven by poll, which runs step until a command has to wait.
 * Progress lives in the index of the next command, the deadline of a running wait and the
 * empty-keyboard count taken when keys were last typed.
 */
#include "host/input/key_script.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "host/input/key_names.h"

namespace host {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // A carriage return is cut at the end only, which lets files with CRLF line ends parse like the
  // others.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The words of a line up to a comment.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  while (true) {
    s = Trim(s);
    // A '#' opens a comment only at the start of a word: "a # b" gives one word, "a#b" is a word
    // as a whole.
    if (s.empty() || s.front() == '#') break;
    const auto end = s.find_first_of(" \t");
    // The views point into the caller's text, so they hold only as long as that line does.
    words.push_back(s.substr(0, end));
    if (end == std::string_view::npos) break;
    s.remove_prefix(end);
  }
  return words;
}

}  // namespace

std::variant<std::vector<ScriptCommand>, ScriptError> ParseKeyScript(std::istream& in,
                                                                     const std::string& name) {
  std::vector<ScriptCommand> commands;
  std::string raw;
  int line_number = 0;
  while (std::getline(in, raw)) {
    ++line_number;
    // Made anew for each line; it reads the line number when called, giving messages such as
    // "keys.txt:3: ...".
    const auto fail = [&](const std::string& what) {
      return ScriptError{name + ":" + std::to_string(line_number) + ": " + what};
    };
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view stripped = Trim(line);
    if (stripped.empty() || stripped.front() == '#') continue;

    const auto verb_end = stripped.find_first_of(" \t");
    const std::string_view verb = stripped.substr(0, verb_end);
    // "type" keeps the rest of the line as written, '#' and spaces included,
    // after the one separating blank.
    const std::string_view rest =
        verb_end == std::string_view::npos ? std::string_view{} : stripped.substr(verb_end + 1);

    if (verb == "key") {
      ScriptKeys keys;
      for (const auto word : Words(rest)) {
        const auto key = KeyStrokeByName(word);
        // Asked only after the lookup has failed, to choose the message: "code:300" is out of
        // range, "foo" is unknown.
        if (!key && KeyCodeOutOfRange(word)) {
          return fail("key '" + std::string(word) + "' is out of range: codes go from 0 to 255");
        }
        if (!key) return fail("unknown key '" + std::string(word) + "'");
        keys.keys.push_back(*key);
      }
      if (keys.keys.empty()) return fail("key needs at least one key name");
      commands.emplace_back(std::move(keys));
    } else if (verb == "type") {
      ScriptKeys keys;
      // Blanks after the first separator are typed as well: "type  a" with two spaces gives a
      // space and then an a.
      for (const char c : rest) {
        const auto key = KeyStrokeForChar(c);
        if (!key)
          return fail(std::string("cannot type the character code ") +
                      std::to_string(static_cast<unsigned char>(c)));
        keys.keys.push_back(*key);
      }
      if (keys.keys.empty()) return fail("type needs some text");
      commands.emplace_back(std::move(keys));
    } else if (verb == "wait") {
      const auto words = Words(rest);
      if (words.size() != 1) return fail("wait takes one number of ticks");
      const std::string_view number = words[0];
      std::uint64_t ticks = 0;
      const auto [end, error] =
          std::from_chars(number.data(), number.data() + number.size(), ticks);
      // Stray characters fail here, as in "12x" or "-5". A number too big for 64 bits passes,
      // since from_chars still consumes its digits, and is caught by the range test below.
      if (end != number.data() + number.size() || end == number.data()) {
        return fail("wait takes one number of ticks");
      }
      // Bounding the ticks before they are multiplied keeps the product below from growing without
      // limit.
      if (error != std::errc() || ticks > kMaxWaitTicks) {
        return fail("wait " + std::string(number) + " is out of range: at most " +
                    std::to_string(kMaxWaitTicks) + " ticks");
      }
      commands.emplace_back(ScriptWait{ticks * pc::kFastTickCycles});
    } else if (verb == "shot") {
      // Trim rather than Words, so a path may hold spaces and '#'; a comment cannot follow it.
      const std::string_view path = Trim(rest);
      if (path.empty()) return fail("shot needs a file path");
      commands.emplace_back(ScriptShot{std::filesystem::path(std::string(path))});
    } else if (verb == "break" && Words(rest).empty()) {
      // Words drops a comment, so "break # now" is accepted, while "break now" falls through to
      // the unknown command error.
      commands.emplace_back(ScriptBreak{});
    } else if (verb == "close" && Words(rest).empty()) {
      commands.emplace_back(ScriptClose{});
    } else {
      return fail("unknown command '" + std::string(stripped) +
                  "' (key, type, wait, shot, break or close)");
    }
  }
  return commands;
}

std::variant<std::vector<ScriptCommand>, ScriptError> LoadKeyScript(
    const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return ScriptError{"cannot read the key script " + path.string()};
  return ParseKeyScript(in, path.string());
}

void KeyScript::poll(pc::InputContext& ctx, bool at_keyboard) {
  // Several commands can go in one poll. Each turn that continues has moved next_ on, so the loop
  // ends at the latest with the list.
  while (!closed_ && step(ctx, at_keyboard)) {
  }
}

bool KeyScript::step(pc::InputContext& ctx, bool at_keyboard) {
  // Nothing goes on while keys typed before are still unread.
  if (!ctx.keyboard_idle()) return false;
  // A screenshot is let past the check below, because it wants the screen at the first poll after
  // the keys were read.
  const bool shot_next =
      next_ < commands_.size() && std::holds_alternative<ScriptShot>(commands_[next_]);
  if (typed_at_seen_ && !shot_next) {
    // An empty buffer shows that the keys were taken, not that the program is done with them. The
    // count must grow first: keys typed at count 7 hold the next command until 8. A shot leaves
    // the mark set, so the command after it still waits.
    if (ctx.empty_keyboard_seen() <= *typed_at_seen_) return false;
    typed_at_seen_.reset();
  }
  // Reached only once the last keys have been noticed, so the closing break cannot overtake them.
  if (next_ == commands_.size()) {
    if (!at_keyboard || !closes_at_end_) return false;
    closed_ = true;
    ctx.press_break();
    return false;
  }
  const ScriptCommand& command = commands_[next_];
  if (const auto* keys = std::get_if<ScriptKeys>(&command)) {
    // All keys of one command go in together, without waiting for the program to read each.
    for (const pc::KeyStroke key : keys->keys) ctx.press_key(key);
    typed_at_seen_ = ctx.empty_keyboard_seen();
  } else if (const auto* wait = std::get_if<ScriptWait>(&command)) {
    // The deadline is set once, when the wait first gets its turn, so time spent on earlier keys
    // does not count. Later polls compare against the same value.
    if (!wait_until_) wait_until_ = ctx.now() + wait->cycles;
    if (ctx.now() < *wait_until_) return false;
    wait_until_.reset();
  } else if (const auto* shot = std::get_if<ScriptShot>(&command)) {
    // next_ stays put, so the same command is tried again at the next poll.
    if (!at_keyboard) return false;
    ctx.save_screenshot(shot->path);
  } else {
    if (!at_keyboard) return false;
    ctx.press_break();
    // Once closed_ is set, poll does nothing more, and commands after a close never run.
    if (std::holds_alternative<ScriptClose>(command)) closed_ = true;
    // The program takes the break at its next chance; nothing else meanwhile.
    ++next_;
    return false;
  }
  ++next_;
  return true;
}

// Holds a time only while a wait runs; the other commands depend on what the program does, not on
// the clock.
std::optional<pc::Cycles> KeyScript::next_due(const pc::InputContext&) const { return wait_until_; }

}  // namespace host
