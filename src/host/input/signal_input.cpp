/*
 * Turns the signals into a Ctrl-Break through one process-wide flag: the handler sets it, and the
 * next poll clears it and presses. The handlers found at construction come back at destruction.
 */
#include "host/input/signal_input.h"

namespace host {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

SignalInput::SignalInput() {
  struct sigaction action {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  // System calls under way resume where they can instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &action, &previous_[i]);
  }
}

SignalInput::~SignalInput() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

void SignalInput::poll(pc::InputContext& ctx, bool) {
  if (g_interrupted == 0) return;
  // Signals that arrive between two polls merge into one break.
  g_interrupted = 0;
  ctx.press_break();
}

}  // namespace host
