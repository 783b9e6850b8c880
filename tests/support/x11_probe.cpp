/*
 * Opens a short-lived connection of its own to the display for each request, then reads pixels or
 * sends a close message, and disconnects. Library resolves the Xlib functions once and all three
 * public functions share that table, giving up with an empty result or false when it is incomplete
 * or no display opens. Both readers translate window coordinates to the root window, fetch an
 * image from there and split its pixels into bytes with the image's colour masks.
 */
#include "support/x11_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace testsupport {
namespace {

// decltype only takes the type of each Xlib function and makes no reference to it, so nothing has
// to be resolved at link time.
struct X11 {
  decltype(&XOpenDisplay) open_display = nullptr;
  decltype(&XCloseDisplay) close_display = nullptr;
  decltype(&XGetImage) get_image = nullptr;
  decltype(&XInternAtom) intern_atom = nullptr;
  decltype(&XSendEvent) send_event = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XTranslateCoordinates) translate = nullptr;

  bool loaded() const {
    return open_display && close_display && get_image && intern_atom && send_event && sync &&
           translate;
  }
};

// The static is filled on the first call. A failed load leaves null pointers and is not tried
// again in this process, and the handle is never closed, so the pointers stay valid.
const X11& Library() {
  static const X11 x11 = [] {
    X11 lib;
    void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return lib;
    lib.open_display = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(handle, "XOpenDisplay"));
    lib.close_display = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(handle, "XCloseDisplay"));
    lib.get_image = reinterpret_cast<decltype(&XGetImage)>(dlsym(handle, "XGetImage"));
    lib.intern_atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(handle, "XInternAtom"));
    lib.send_event = reinterpret_cast<decltype(&XSendEvent)>(dlsym(handle, "XSendEvent"));
    lib.sync = reinterpret_cast<decltype(&XSync)>(dlsym(handle, "XSync"));
    lib.translate =
        reinterpret_cast<decltype(&XTranslateCoordinates)>(dlsym(handle, "XTranslateCoordinates"));
    return lib;
  }();
  return x11;
}

// Counts the zero bits below the mask: 0xFF00 gives 8. A zero mask gives 0 instead of looping for
// ever.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Pixel 0x123456 with mask 0xFF00 gives 0x34. Nothing is scaled, so results span 0 to 255 only for
// 8-bit masks.
std::uint8_t Channel(unsigned long pixel, unsigned long mask) {
  return static_cast<std::uint8_t>((pixel & mask) >> ShiftOf(mask));
}

}  // namespace

std::optional<WindowRgb> ReadWindowPixel(std::uint64_t window, int x, int y) {
  const X11& x11 = Library();
  if (!x11.loaded()) return std::nullopt;
  Display* display = x11.open_display(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<WindowRgb> rgb;
  // Read from the root window, which is always viewable: a window that is not
  // (yet) mapped would raise an X error instead.
  const Window root = DefaultRootWindow(display);
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  XImage* image = nullptr;
  // XGetImage raises an X error for a rectangle that leaves the root window, and Xlib's default
  // handler ends the process, so the position is checked first.
  if (x11.translate(display, static_cast<Window>(window), root, x, y, &root_x, &root_y, &child) &&
      root_x >= 0 && root_y >= 0 && root_x < DisplayWidth(display, DefaultScreen(display)) &&
      root_y < DisplayHeight(display, DefaultScreen(display))) {
    image = x11.get_image(display, root, root_x, root_y, 1, 1, AllPlanes, ZPixmap);
  }
  if (image != nullptr) {
    // Pixel access and freeing go through pointers held in the image itself, so they need no entry
    // in the X11 table.
    const unsigned long pixel = image->f.get_pixel(image, 0, 0);
    rgb = WindowRgb{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                    Channel(pixel, image->blue_mask)};
    image->f.destroy_image(image);
  }
  x11.close_display(display);
  return rgb;
}

std::vector<WindowRgb> ReadWindowArea(std::uint64_t window, int x, int y, int w, int h) {
  const X11& x11 = Library();
  if (!x11.loaded()) return {};
  Display* display = x11.open_display(nullptr);
  if (display == nullptr) return {};
  std::vector<WindowRgb> area;
  const Window root = DefaultRootWindow(display);
  int root_x = 0;
  int root_y = 0;
  Window child = 0;
  XImage* image = nullptr;
  // The far edges are exclusive: x 1500 with w 100 just fits a screen 1600 wide. An area partly
  // off screen gives an empty result, not a cropped one.
  if (x11.translate(display, static_cast<Window>(window), root, x, y, &root_x, &root_y, &child) &&
      root_x >= 0 && root_y >= 0 && root_x + w <= DisplayWidth(display, DefaultScreen(display)) &&
      root_y + h <= DisplayHeight(display, DefaultScreen(display))) {
    image = x11.get_image(display, root, root_x, root_y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), AllPlanes, ZPixmap);
  }
  if (image != nullptr) {
    area.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        const unsigned long pixel = image->f.get_pixel(image, col, row);
        area.push_back(WindowRgb{Channel(pixel, image->red_mask), Channel(pixel, image->green_mask),
                                 Channel(pixel, image->blue_mask)});
      }
    }
    image->f.destroy_image(image);
  }
  x11.close_display(display);
  return area;
}

bool RequestWindowClose(std::uint64_t window) {
  const X11& x11 = Library();
  if (!x11.loaded()) return false;
  Display* display = x11.open_display(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = static_cast<Window>(window);
  event.xclient.message_type = x11.intern_atom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(x11.intern_atom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  const Status sent =
      x11.send_event(display, static_cast<Window>(window), False, NoEventMask, &event);
  // Waits until the server has processed the message before disconnecting. A true result means it
  // was sent, not that the window closed.
  x11.sync(display, False);
  x11.close_display(display);
  return sent != 0;
}

}  // namespace testsupport
