#include "host/video/sdl_window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/video/window_icon.h"
#include "host/video/x11_window_watch.h"
#include "pc/devices/vga_surface.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Last: it brings in the X11 headers and their macros.
#include <SDL_syswm.h>

namespace host {
namespace {

constexpr char kTitle[] = "KivoPlay";
constexpr int kIconSizePx = 48;

bool IsRealDriver(const char* driver) {
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return name != "dummy" && name != "offscreen" && name != "evdev";
}

// SDL tries Wayland before giving up on a display, and libwayland says on
// standard error that it found no XDG_RUNTIME_DIR when it has nowhere to
// connect to: then it is left out. A user's SDL_VIDEODRIVER always wins.
void LeaveOutUnreachableWayland() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr || std::getenv("WAYLAND_SOCKET") != nullptr) {
    return;
  }
  const char* display = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((display != nullptr && display[0] == '/') || (runtime != nullptr && runtime[0] != '\0')) {
    return;
  }
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (!IsRealDriver(name) || std::string_view(name) == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// SDL's video start and the GL driver keep allocations (SDL's D-Bus link
// among them) for the life of the process; the leak checker is not to count
// them as ours.
#if defined(__SANITIZE_ADDRESS__)
using LibraryAllocations = __lsan::ScopedDisabler;
#else
struct LibraryAllocations {
  LibraryAllocations() {}  // declared, so the compiler sees a guard in use
};
#endif

std::string SdlError(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

bool StartVideo() {
  LeaveOutUnreachableWayland();
  InstallX11ErrorHandler();
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void StopVideo() {
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // SDL keeps some state (its D-Bus link) until SDL_Quit; let it go once
  // nothing else of SDL is running.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

}  // namespace

bool SdlWindow::DisplayReachable() {
  const LibraryAllocations not_ours;
  if (!StartVideo()) return false;
  const bool real = IsRealDriver(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
  StopVideo();
  return real;
}

std::unique_ptr<SdlWindow> SdlWindow::Open(std::string& error, WindowScale scale) {
  std::unique_ptr<SdlWindow> window(new SdlWindow(scale));
  if (!window->create(error)) return nullptr;
  return window;
}

bool SdlWindow::create(std::string& error) {
  const LibraryAllocations not_ours;
  if (!StartVideo()) {
    error = SdlError("cannot start SDL video");
    return false;
  }
  video_initialised_ = true;

  // Twice the size when the desktop has room for it.
  int scale = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 2 * pc::kScreenWidth &&
      usable.h >= 2 * pc::kScreenHeight) {
    scale = 2;
  }
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             scale * pc::kScreenWidth, scale * pc::kScreenHeight,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = SdlError("cannot open the window");
    return false;
  }
  // No vsync: presenting must never hold up the emulated machine.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = SdlError("cannot draw in the window");
    return false;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pc::kScreenWidth, pc::kScreenHeight);
  if (texture_ == nullptr) {
    error = SdlError("cannot make the screen texture");
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  // After the renderer: a GL renderer makes the native window anew.
  SDL_SetWindowMinimumSize(window_, pc::kScreenWidth, pc::kScreenHeight);
  set_icon();
  // Characters arrive as text, typed as the user's keyboard layout has them.
  SDL_StartTextInput();

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
      x11_window_ = static_cast<std::uint64_t>(info.info.x11.window);
      WatchX11Window(info.info.x11.display, x11_window_);
      // Its DestroyNotify comes through SDL's queue.
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
#endif
  }
  argb_.assign(static_cast<std::size_t>(pc::kScreenWidth) * pc::kScreenHeight, 0xFF000000u);
  redraw();
  return true;
}

void SdlWindow::set_icon() {
  WindowIcon icon = PaintWindowIcon(kIconSizePx);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.argb.data(), icon.size_px, icon.size_px, 32,
      icon.size_px * static_cast<int>(sizeof(std::uint32_t)), SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

SdlWindow::~SdlWindow() {
  // Its resources went with the connection, and the process ends soon.
  if (x11_window_ != 0 && X11ConnectionLost()) return;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_initialised_) StopVideo();
  // Only now: a destroyed window's last errors arrive as the display closes.
  if (x11_window_ != 0) StopWatchingX11Window();
}

SDL_Rect SdlWindow::screen_rect() const {
  int out_w = 0;
  int out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const ScreenPlace place = PlaceScreen(out_w, out_h, scale_);
  return SDL_Rect{place.x, place.y, place.w, place.h};
}

void SdlWindow::present(const pc::VgaSurface& surface) {
  const std::array<pc::Rgb, 16> palette = surface.palette();
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    argb[i] = 0xFF000000u | (std::uint32_t{palette[i].r} << 16) |
              (std::uint32_t{palette[i].g} << 8) | palette[i].b;
  }
  const std::uint8_t* pixels = surface.pixels();
  for (std::size_t i = 0; i < argb_.size(); ++i) argb_[i] = argb[pixels[i] & 0x0F];
  redraw();
}

SDL_Texture* SdlWindow::prescaled(int factor) {
  if (prescaled_ != nullptr && prescaled_factor_ == factor) return prescaled_;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = nullptr;
  prescaled_factor_ = factor;
  if (SDL_RenderTargetSupported(renderer_) != SDL_TRUE) return nullptr;
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 factor * pc::kScreenWidth, factor * pc::kScreenHeight);
  if (prescaled_ != nullptr) SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  return prescaled_;
}

void SdlWindow::redraw() {
  if (lost_ || X11WindowLost()) return;
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) == 0) {
    const std::size_t row_bytes = pc::kScreenWidth * sizeof(std::uint32_t);
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      std::memcpy(static_cast<std::uint8_t*>(texels) + static_cast<std::size_t>(y) * pitch,
                  argb_.data() + static_cast<std::size_t>(y) * pc::kScreenWidth, row_bytes);
    }
    SDL_UnlockTexture(texture_);
  }
  const SDL_Rect target = screen_rect();
  SDL_Texture* source = texture_;
  if (target.w % pc::kScreenWidth != 0 || target.h % pc::kScreenHeight != 0) {
    // Between two whole sizes: pixels doubled up to the next whole size, then
    // smoothed down, so that every pixel keeps its width within one.
    const int factor = std::max(1, (target.w + pc::kScreenWidth - 1) / pc::kScreenWidth);
    if (SDL_Texture* big = scale_ == WindowScale::kFit ? prescaled(factor) : nullptr) {
      SDL_SetRenderTarget(renderer_, big);
      SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = big;
    }
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void SdlWindow::toggle_fullscreen() {
  const Uint32 flags = fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window_, flags) == 0) fullscreen_ = !fullscreen_;
  redraw();
}

void SdlWindow::poll(pc::InputContext& ctx, bool /*at_keyboard*/) {
  if (lost_) return;
  SDL_Event event;
  bool exposed = false;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        ctx.press_break();
        break;
      case SDL_KEYDOWN: {
        const TranslatedKey key =
            keys_.key_down(event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod);
        if (key.action == KeyAction::kKey) ctx.press_key(key.key);
        if (key.action == KeyAction::kBreak) ctx.press_break();
        if (key.action == KeyAction::kToggleFullscreen && event.key.repeat == 0) {
          toggle_fullscreen();
        }
        break;
      }
      case SDL_TEXTINPUT:
        for (const pc::KeyStroke& key : keys_.text_input(event.text.text)) ctx.press_key(key);
        break;
      case SDL_SYSWMEVENT:
#if defined(SDL_VIDEO_DRIVER_X11)
        if (event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
            event.syswm.msg->msg.x11.event.type == DestroyNotify) {
          NoteX11WindowDestroyed(event.syswm.msg->msg.x11.event.xdestroywindow.window);
        }
#endif
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          exposed = true;
        }
        break;
      default:
        break;
    }
  }
  if (X11WindowLost()) {
    // Destroyed from outside: as if it had been closed.
    lost_ = true;
    ctx.press_break();
    return;
  }
  if (exposed) redraw();
}

std::optional<pc::Cycles> SdlWindow::next_due(const pc::InputContext& /*ctx*/) const {
  return std::nullopt;
}

bool SdlWindow::wait_for_input(std::chrono::milliseconds max) {
  if (lost_) return false;
  // A null event leaves what came in the queue for poll().
  SDL_WaitEventTimeout(nullptr, static_cast<int>(max.count()));
  return true;
}

std::uint64_t SdlWindow::x11_window_id() const { return x11_window_; }

}  // namespace host
