#pragma once
// A virtual PC in the 640 x 480 mode for drawing tests, with standard output
// captured and keys handed out one at a time as the program reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "display/gfx_surface.h"
#include "display/scaled.h"
#include "pc/machine.h"
#include "shell/shell_reset.h"

namespace testing_support {

using Screen = std::vector<std::uint8_t>;

inline Screen ScreenOf(const pc::Machine& machine) {
  const std::uint8_t* p = machine.vga().pixels();
  return Screen(p, p + pc::kScreenWidth * pc::kScreenHeight);
}

// Pixels of the rectangle of a screen (corners included) that are not index 0.
inline int LitIn(const Screen& s, int x1, int y1, int x2, int y2) {
  int lit = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) lit += s[y * pc::kScreenWidth + x] != 0 ? 1 : 0;
  }
  return lit;
}

inline std::string& CapturedStdout() {
  static std::string text;
  return text;
}

inline void CaptureStdout(std::string_view text) { CapturedStdout().append(text); }

// Thrown when the program reads a key the test did not give it, so a wrong
// key loop fails the test instead of waiting for ever.
struct OutOfKeys {};

// Hands out one key whenever the program waits at an empty keyboard, and
// keeps the screen as it was just before each key.
class ScriptedKeys final : public pc::InputSource {
 public:
  // Until keys are given, the source stays silent (a key test finds none).
  void give(std::vector<pc::KeyStroke> keys) {
    keys_ = std::move(keys);
    next_ = 0;
    screens_.clear();
    armed_ = true;
  }
  void disarm() { armed_ = false; }
  bool all_read() const { return next_ == keys_.size(); }
  // screens()[i]: the screen while the program waited for key i.
  const std::vector<Screen>& screens() const { return screens_; }

  void poll(pc::InputContext& ctx, bool at_keyboard) override {
    if (!armed_ || !at_keyboard || !ctx.keyboard_idle()) return;
    if (next_ == keys_.size()) throw OutOfKeys{};
    const pc::VgaSurface& vga = static_cast<pc::Machine&>(ctx).vga();
    screens_.emplace_back(vga.pixels(), vga.pixels() + pc::kScreenWidth * pc::kScreenHeight);
    ctx.press_key(keys_[next_++]);
  }
  std::optional<pc::Cycles> next_due(const pc::InputContext& ctx) const override {
    if (!armed_) return std::nullopt;
    return ctx.now();
  }

 private:
  std::vector<pc::KeyStroke> keys_;
  std::size_t next_ = 0;
  bool armed_ = false;
  std::vector<Screen> screens_;
};

inline pc::KeyStroke Key(char c) { return {static_cast<std::uint8_t>(c), 0}; }
inline pc::KeyStroke Extended(std::uint8_t scan) { return {0, scan}; }
inline const pc::KeyStroke kEscapeKey{27, 0x01};
inline const pc::KeyStroke kEnterKey{13, 0x1C};
inline const pc::KeyStroke kUpKey{0, 0x48};
inline const pc::KeyStroke kDownKey{0, 0x50};

inline pc::MachineConfig ConfigWithHeap(std::optional<std::uint64_t> far_heap_bytes) {
  pc::MachineConfig cfg;
  cfg.far_heap_bytes = far_heap_bytes;
  // D: holds the build's tessary.fon.
  cfg.drives[3] = KIVOPLAY_BUILD_DIR;
  return cfg;
}

// A rectangle of pixels, corners included.
struct Box {
  int x1 = 0;
  int y1 = 0;
  int x2 = -1;
  int y2 = -1;
  bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

class ScreenTest : public ::testing::Test {
 protected:
  explicit ScreenTest(std::optional<std::uint64_t> far_heap_bytes = std::nullopt)
      : machine_(ConfigWithHeap(far_heap_bytes), Host()) {
    CapturedStdout().clear();
    ResetProgram();
    GfxSetVideoMode(kGfxMode640x480x16);
    ScaleX = 1.0f;
    ScaleY = 1.0f;
    GfxClearScreen(kGfxClearScreen);
    GfxSetColor(15);
  }

  pc::Machine& m() { return machine_; }
  ScriptedKeys& keys() { return keys_; }

  Screen screen() const { return ScreenOf(machine_); }
  std::uint8_t pixel(int x, int y) const { return machine_.vga().pixel(x, y); }
  int lit_in(int x1, int y1, int x2, int y2) const { return LitIn(screen(), x1, y1, x2, y2); }

  // Bounding box of the pixels of the rectangle that differ from `ground`.
  Box bounds_in(int x1, int y1, int x2, int y2, std::uint8_t ground = 0) const {
    Box b{pc::kScreenWidth, pc::kScreenHeight, -1, -1};
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (pixel(x, y) == ground) continue;
        b.x1 = std::min(b.x1, x);
        b.y1 = std::min(b.y1, y);
        b.x2 = std::max(b.x2, x);
        b.y2 = std::max(b.y2, y);
      }
    }
    return b;
  }

 private:
  pc::MachineHost Host() {
    pc::MachineHost host;
    host.inputs = {&keys_};
    host.write_stdout = &CaptureStdout;
    return host;
  }

  ScriptedKeys keys_;
  pc::Machine machine_;
};

}  // namespace testing_support
