/*
 * Shows the emulated screen in an SDL window and feeds its key presses to the machine. present
 * turns a surface into the ARGB copy in argb_, and redraw sends that copy through a streaming
 * texture to the window. Because argb_ outlives the frame, poll can repaint an uncovered or
 * resized window without a new surface. Open must succeed before anything is drawn, and the
 * destructor undoes however much of it was done.
 */
#include "host/sdl_window.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "host/sdl_keys.h"
#include "pc/devices/vga_surface.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Last: it brings in the X11 headers and their macros.
#include <SDL_syswm.h>

namespace host {
namespace {

constexpr char kTitle[] = "KivoPlay";

// SDL's dummy and offscreen drivers start without a display, so a successful start alone proves
// nothing.
bool IsRealDriver(const char* driver) {
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return name != "dummy" && name != "offscreen";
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

// Call right after the failing SDL call, before another one replaces the message.
std::string SdlError(std::string_view what) { return std::string(what) + ": " + SDL_GetError(); }

}  // namespace

// Starts SDL video just to look, then takes it down again.
bool SdlWindow::DisplayReachable() {
  const LibraryAllocations not_ours;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool real = IsRealDriver(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
  // SDL counts the starts of a subsystem, so this gives back only the one made above.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  return real;
}

// When create fails, the half-made window is destroyed on return and error holds the reason.
std::unique_ptr<SdlWindow> SdlWindow::Open(std::string& error) {
  std::unique_ptr<SdlWindow> window(new SdlWindow());
  if (!window->create(error)) return nullptr;
  return window;
}

// Each failure returns at once and leaves what was already made to the destructor.
bool SdlWindow::create(std::string& error) {
  const LibraryAllocations not_ours;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SdlError("cannot start SDL video");
    return false;
  }
  // Set as soon as the start succeeds, so that the destructor gives it back even if a later step
  // fails.
  video_initialised_ = true;

  // Twice the size when the desktop has room for it.
  int scale = 1;
  SDL_Rect usable{};
  // Both directions must fit; if the bounds cannot be read, the scale stays 1.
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
  // Software drawing is the fallback when no default renderer can be made.
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = SdlError("cannot draw in the window");
    return false;
  }
  // The texture keeps the emulated size; enlarging is left to the copy in redraw.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               pc::kScreenWidth, pc::kScreenHeight);
  if (texture_ == nullptr) {
    error = SdlError("cannot make the screen texture");
    return false;
  }
  // Nearest sampling keeps enlarged pixels sharp instead of blurring them.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  // Keys are taken from key events; text input would only add IME windows.
  SDL_StopTextInput();
  // Opaque black, so there is a picture to draw before the first present. The size set here is
  // also the number of pixels present reads.
  argb_.assign(static_cast<std::size_t>(pc::kScreenWidth) * pc::kScreenHeight, 0xFF000000u);
  redraw();
  return true;
}

SdlWindow::~SdlWindow() {
  // The reverse of the order of creation; null members were never made.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_initialised_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL keeps some state (its D-Bus link) until SDL_Quit; let it go once
    // nothing else of SDL is running.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
}

// Where the picture goes in the window: centred, and at a whole multiple of its size where one
// fits.
SDL_Rect SdlWindow::screen_rect() const {
  int out_w = 0;
  int out_h = 0;
  // Asks for the size in real pixels, which on a high-DPI display can exceed the window's own
  // size.
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  // The tighter direction decides: room for 3 times the width but only 2 times the height gives 2.
  const int scale = std::min(out_w / pc::kScreenWidth, out_h / pc::kScreenHeight);
  int w = 0;
  int h = 0;
  if (scale >= 1) {
    w = scale * pc::kScreenWidth;
    h = scale * pc::kScreenHeight;
  } else {
    // Smaller than the screen: shrink, keeping the aspect.
    w = std::min(out_w, out_h * pc::kScreenWidth / pc::kScreenHeight);
    h = w * pc::kScreenHeight / pc::kScreenWidth;
  }
  return SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h};
}

// The surface must hold a byte per pixel for the whole screen.
void SdlWindow::present(const pc::VgaSurface& surface) {
  const std::array<pc::Rgb, 16> palette = surface.palette();
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Red 0xAA, green 0x55 and blue 0 become 0xFFAA5500.
    argb[i] = 0xFF000000u | (std::uint32_t{palette[i].r} << 16) |
              (std::uint32_t{palette[i].g} << 8) | palette[i].b;
  }
  const std::uint8_t* pixels = surface.pixels();
  // The mask keeps the index inside the 16 colours: 0x1F picks colour 15.
  for (std::size_t i = 0; i < argb_.size(); ++i) argb_[i] = argb[pixels[i] & 0x0F];
  redraw();
}

void SdlWindow::redraw() {
  void* texels = nullptr;
  int pitch = 0;
  // If the lock fails, the texture's earlier contents are drawn again.
  if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) == 0) {
    const std::size_t row_bytes = pc::kScreenWidth * sizeof(std::uint32_t);
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      // Copied row by row because the texture's pitch may be wider than a row of pixels.
      std::memcpy(static_cast<std::uint8_t*>(texels) + static_cast<std::size_t>(y) * pitch,
                  argb_.data() + static_cast<std::size_t>(y) * pc::kScreenWidth, row_bytes);
    }
    SDL_UnlockTexture(texture_);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  // Blackens the borders that the centred picture leaves uncovered.
  SDL_RenderClear(renderer_);
  const SDL_Rect target = screen_rect();
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

// Empties SDL's event queue on each call; keys reach the machine in the order they were pressed.
void SdlWindow::poll(pc::InputContext& ctx, bool /*at_keyboard*/) {
  SDL_Event event;
  bool exposed = false;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_QUIT:
        // Closing the window reaches the program as a break key and does not end the process here.
        ctx.press_break();
        break;
      case SDL_KEYDOWN: {
        const TranslatedKey key =
            TranslateKeyDown(event.key.keysym.sym, event.key.keysym.scancode, event.key.keysym.mod);
        if (key.action == KeyAction::kKey) ctx.press_key(key.key);
        if (key.action == KeyAction::kBreak) ctx.press_break();
        break;
      }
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
  // One redraw after the loop serves however many expose and resize events came in.
  if (exposed) redraw();
}

// Window events come from outside at no known emulated time, so there is no due time to give.
std::optional<pc::Cycles> SdlWindow::next_due(const pc::InputContext& /*ctx*/) const {
  return std::nullopt;
}

std::uint64_t SdlWindow::x11_window_id() const {
  SDL_SysWMinfo info;
  // SDL requires the caller's version in the struct before it will fill in the rest.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<std::uint64_t>(info.info.x11.window);
#endif
  // 0 means there is no X11 window, as under another video system.
  return 0;
}

}  // namespace host
