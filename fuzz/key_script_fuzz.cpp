// Any bytes as a key script: parsed, and when it parses, carried out
// against a keyboard that takes every key and a clock that jumps to what
// the script waits for.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "host/input/key_script.h"

namespace {

class Keyboard final : public pc::InputContext {
 public:
  pc::Cycles now() const override { return now_; }
  bool keyboard_idle() const override { return typed_ == 0; }
  std::uint64_t empty_keyboard_seen() const override { return seen_; }
  void press_key(pc::KeyStroke) override { ++typed_; }
  void press_break() override {}
  void save_screenshot(const std::filesystem::path&) override {}

  // The program reads what was typed and looks again.
  void read_all() {
    typed_ = 0;
    ++seen_;
  }
  void advance_to(pc::Cycles t) { now_ = t > now_ ? t : now_ + pc::kFastTickCycles; }

 private:
  pc::Cycles now_ = 0;
  std::uint64_t typed_ = 0;
  std::uint64_t seen_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  auto parsed = host::ParseKeyScript(in, "fuzz.keys");
  auto* commands = std::get_if<std::vector<host::ScriptCommand>>(&parsed);
  if (commands == nullptr) return 0;
  host::KeyScript script(std::move(*commands));
  Keyboard keyboard;
  // Each command takes a few polls at most; the bound only stops a fault.
  for (std::size_t polls = 0; !script.finished() && polls < 4 * size + 16; ++polls) {
    script.poll(keyboard, true);
    keyboard.read_all();
    keyboard.advance_to(script.next_due(keyboard).value_or(0));
  }
  if (!script.finished()) __builtin_trap();
  return 0;
}
