#pragma once
// The window: shows the 640 x 480 screen and is the keyboard.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/video/sdl_keys.h"
#include "host/video/window_scale.h"
#include "pc/host_interfaces.h"

namespace host {

class SdlWindow final : public pc::VideoSink, public pc::InputSource {
 public:
  // Opens the window, or says in `error` why it could not.
  static std::unique_ptr<SdlWindow> Open(std::string& error,
                                         WindowScale scale = WindowScale::kInteger);
  // A real display can be reached (not SDL's dummy or offscreen driver).
  static bool DisplayReachable();

  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // VideoSink
  void present(const pc::VgaSurface& surface) override;
  // InputSource: keys, and Ctrl-Break when the window is closed or destroyed.
  void poll(pc::InputContext& ctx, bool at_keyboard) override;
  std::optional<pc::Cycles> next_due(const pc::InputContext& ctx) const override;
  bool wait_for_input(std::chrono::milliseconds max) override;

  // Where the screen stands in the window's drawable area.
  SDL_Rect screen_rect() const;
  SDL_Window* sdl_window() const { return window_; }
  bool fullscreen() const { return fullscreen_; }
  // The window's native X11 id, 0 on other video drivers.
  std::uint64_t x11_window_id() const;

 private:
  explicit SdlWindow(WindowScale scale) : scale_(scale) {}
  bool create(std::string& error);
  void set_icon();
  void toggle_fullscreen();
  void redraw();
  // The screen at a whole multiple of its size, to be smoothed down to a
  // size between two multiples; null when the renderer cannot.
  SDL_Texture* prescaled(int factor);

  WindowScale scale_ = WindowScale::kInteger;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  int prescaled_factor_ = 0;
  bool video_initialised_ = false;
  bool fullscreen_ = false;
  bool lost_ = false;  // destroyed by another client; nothing more is drawn
  std::uint64_t x11_window_ = 0;
  KeyTranslator keys_;
  std::vector<std::uint32_t> argb_;  // last frame shown, 0xAARRGGBB
};

}  // namespace host
