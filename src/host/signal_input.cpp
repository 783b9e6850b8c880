/*
 * Carries an interrupt from the signal handler to the next poll through one flag, so the handler
 * itself does nothing but set it.
 */
#include "host/signal_input.h"

#include <csignal>

namespace host {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

SignalInput::SignalInput() { std::signal(SIGINT, &OnInterrupt); }

SignalInput::~SignalInput() { std::signal(SIGINT, SIG_DFL); }

void SignalInput::poll(pc::InputContext& ctx, bool) {
  if (g_interrupted == 0) return;
  // Cleared before the key press, so that a signal arriving meanwhile waits for the next poll.
  // Several signals between two polls make one break.
  g_interrupted = 0;
  ctx.press_break();
}

}  // namespace host
