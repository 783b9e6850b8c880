/*
 * Catches SIGINT for as long as the object lives and gives the signal its default action back
 * afterwards.
 */
#pragma once
// Ctrl-C in the terminal, taken as Ctrl-Break.

#include "pc/host_interfaces.h"

namespace host {

class SignalInput final : public pc::InputSource {
 public:
  SignalInput();
  ~SignalInput() override;
  SignalInput(const SignalInput&) = delete;
  SignalInput& operator=(const SignalInput&) = delete;

  void poll(pc::InputContext& ctx, bool at_keyboard) override;
  // An interrupt comes unannounced, so there is no due time to give.
  std::optional<pc::Cycles> next_due(const pc::InputContext&) const override {
    return std::nullopt;
  }
};

}  // namespace host
