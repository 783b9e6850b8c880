#pragma once
// A window that another client destroys (xdotool windowclose) or whose
// connection it cuts (xkill) would end the process through Xlib's default
// handlers with an X error and status 1. Watched, such a window is only
// marked lost, and the program can end the way closing it does.

#include <cstdint>

namespace host {

// Installs the X error handler. Call before SDL starts its video, so that SDL
// keeps it as the handler it passes errors on to.
void InstallX11ErrorHandler();

// Watches the window of that display (an X11 Display*) from now on.
void WatchX11Window(void* display, std::uint64_t window);
void StopWatchingX11Window();

// The window was destroyed or its connection lost since it was watched.
bool X11WindowLost();
// The connection itself is lost: nothing more may be asked of it, not even
// to take the window down (SDL would wait for an answer forever).
bool X11ConnectionLost();
// A DestroyNotify event from the window system's queue, for the window watched.
void NoteX11WindowDestroyed(std::uint64_t window);

}  // namespace host
