#pragma once
// The window: shows the 640 x 480 screen and is the keyboard.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/host_interfaces.h"

namespace host {

class SdlWindow final : public pc::VideoSink, public pc::InputSource {
 public:
  // Opens the window, or says in `error` why it could not.
  static std::unique_ptr<SdlWindow> Open(std::string& error);
  // A real display can be reached (not SDL's dummy or offscreen driver).
  static bool DisplayReachable();

  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // VideoSink
  void present(const pc::VgaSurface& surface) override;
  // InputSource
  void poll(pc::InputContext& ctx, bool at_keyboard) override;
  std::optional<pc::Cycles> next_due(const pc::InputContext& ctx) const override;

  // Where the screen stands in the window's drawable area.
  SDL_Rect screen_rect() const;
  SDL_Window* sdl_window() const { return window_; }
  // The window's native X11 id, 0 on other video drivers.
  std::uint64_t x11_window_id() const;

 private:
  SdlWindow() = default;
  bool create(std::string& error);
  void redraw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool video_initialised_ = false;
  std::vector<std::uint32_t> argb_;  // last frame shown, 0xAARRGGBB
};

}  // namespace host
