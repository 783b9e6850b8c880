#pragma once
// Ctrl-C in the terminal, and the requests to end that a terminal, a session
// or a service manager sends (SIGTERM, SIGHUP, SIGQUIT), all taken as
// Ctrl-Break: the program shuts down its own way and every file is closed
// whole.

#include <array>
#include <csignal>

#include "pc/host_interfaces.h"

namespace host {

class SignalInput final : public pc::InputSource {
 public:
  SignalInput();
  ~SignalInput() override;
  SignalInput(const SignalInput&) = delete;
  SignalInput& operator=(const SignalInput&) = delete;

  void poll(pc::InputContext& ctx, bool at_keyboard) override;
  std::optional<pc::Cycles> next_due(const pc::InputContext&) const override {
    return std::nullopt;
  }

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace host
