/*
 * Turns X errors about one watched window, and the loss of its connection, into flags that the
 * program can ask for. The handlers set the atomics and the query functions read them; a g_window
 * of 0 means that nothing is watched, and errors then go to the previous handler.
 */
#include "host/video/x11_window_watch.h"

#include <X11/Xlib.h>

#include <atomic>

namespace host {
namespace {

std::atomic<std::uint64_t> g_window{0};
std::atomic<bool> g_lost{false};
std::atomic<bool> g_connection_lost{false};
XErrorHandler g_previous_error_handler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  const std::uint64_t window = g_window.load();
  const bool gone = (error->error_code == BadWindow || error->error_code == BadDrawable) &&
                    error->resourceid == window;
  if (window != 0 && (gone || g_lost.load())) {
    // Whatever still names the window fails once it is gone.
    g_lost = true;
    return 0;
  }
  return g_previous_error_handler != nullptr ? g_previous_error_handler(display, error) : 0;
}

int OnXConnectionLost(Display* /*display*/) {
  g_lost = true;
  g_connection_lost = true;
  return 0;
}

// Called after the handler above; returning leaves the display dead but the
// process running.
void OnXConnectionLostExit(Display* /*display*/, void* /*data*/) {}

}  // namespace

void InstallX11ErrorHandler() {
  // The static runs the installation once. A second one could get OnXError back as the previous
  // handler, which would then call itself without end.
  static const bool installed = [] {
    g_previous_error_handler = XSetErrorHandler(&OnXError);
    return true;
  }();
  static_cast<void>(installed);
}

void WatchX11Window(void* display, std::uint64_t window) {
  // The flags are cleared before the new window is set, so that an earlier loss is not taken for a
  // loss of this one.
  g_lost = false;
  g_connection_lost = false;
  g_window = window;
  XSetIOErrorHandler(&OnXConnectionLost);
  XSetIOErrorExitHandler(static_cast<Display*>(display), &OnXConnectionLostExit, nullptr);
}

void StopWatchingX11Window() { g_window = 0; }

bool X11WindowLost() { return g_window.load() != 0 && g_lost.load(); }

bool X11ConnectionLost() { return g_connection_lost.load(); }

void NoteX11WindowDestroyed(std::uint64_t window) {
  if (window != 0 && window == g_window.load()) g_lost = true;
}

}  // namespace host
