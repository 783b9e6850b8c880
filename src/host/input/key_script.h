#pragma once
// Key scripts: a person at the keyboard, one command a line.
//   key NAME ...   keys typed together
//   type TEXT      each character of the rest of the line as a key
//   wait N         N timer ticks of 4096 PIT cycles pass
//   shot PATH      the screen saved, at the first keyboard poll or read after
//                  everything above it has been consumed
//   break          Ctrl-Break
//   close          the window closed; the end of the script is a close
// Each command waits until the keys before it have been read.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc/host_interfaces.h"

namespace host {

// The longest wait, about 170 days: any run ends well before its sum could
// overflow the clock.
inline constexpr std::uint64_t kMaxWaitTicks = 0xFFFFFFFF;

struct ScriptKeys {
  std::vector<pc::KeyStroke> keys;
};
struct ScriptWait {
  pc::Cycles cycles = 0;
};
struct ScriptShot {
  std::filesystem::path path;
};
struct ScriptBreak {};
struct ScriptClose {};

using ScriptCommand = std::variant<ScriptKeys, ScriptWait, ScriptShot, ScriptBreak, ScriptClose>;

struct ScriptError {
  std::string message;  // "keys.txt:3: unknown key 'foo'"
};

std::variant<std::vector<ScriptCommand>, ScriptError> ParseKeyScript(std::istream& in,
                                                                     const std::string& name);
std::variant<std::vector<ScriptCommand>, ScriptError> LoadKeyScript(
    const std::filesystem::path& path);

class KeyScript final : public pc::InputSource {
 public:
  // A script that does not close at its end leaves the keyboard to the
  // person at the window once it is done.
  explicit KeyScript(std::vector<ScriptCommand> commands, bool closes_at_end = true)
      : commands_(std::move(commands)), closes_at_end_(closes_at_end) {}

  void poll(pc::InputContext& ctx, bool at_keyboard) override;
  std::optional<pc::Cycles> next_due(const pc::InputContext& ctx) const override;
  bool finished() const { return closed_; }

 private:
  // Carries out the next command if it can go now; false when it must wait.
  bool step(pc::InputContext& ctx, bool at_keyboard);

  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  std::optional<pc::Cycles> wait_until_;
  // Set while keys typed are unread or unnoticed: the empty-keyboard count
  // at the moment they were typed.
  std::optional<std::uint64_t> typed_at_seen_;
  bool closes_at_end_ = true;
  bool closed_ = false;
};

}  // namespace host
