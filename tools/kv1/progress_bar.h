#pragma once
// A bar on the terminal that fills as the song plays on the virtual clock.
// The player looks at its keyboard all through a song; each look is where
// the bar is brought up to date.

#include <cstdio>
#include <optional>
#include <string>

#include "pc/host_interfaces.h"

namespace kv1tool {

class ProgressBar final : public pc::InputSource {
 public:
  // Draws on out only when it is a terminal.
  ProgressBar(std::FILE* out, std::string label);
  ~ProgressBar() override;

  // The song runs from start for length on the emulated clock.
  void run_from(pc::Cycles start, pc::Cycles length);
  void done();

  void poll(pc::InputContext& ctx, bool at_keyboard) override;
  std::optional<pc::Cycles> next_due(const pc::InputContext&) const override {
    return std::nullopt;
  }

 private:
  void draw(int permille);

  std::FILE* out_ = nullptr;
  std::string label_;
  bool shown_ = false;
  pc::Cycles start_ = 0;
  pc::Cycles length_ = 0;
  bool running_ = false;
  int drawn_ = -1;
};

// A time on the virtual clock as m:ss.
std::string MinutesSeconds(pc::Cycles t);

}  // namespace kv1tool
