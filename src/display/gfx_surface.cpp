// The graphics library over the virtual PC's VGA: Gfx coordinates are
// relative to the viewport's top-left corner; the rasteriser works in
// physical pixels.

#include "display/gfx_surface.h"

#include <cstdlib>

#include "pc/machine.h"
#include "pc/vga_ellipse.h"
#include "pc/vga_flood_fill.h"
#include "pc/vga_image.h"
#include "pc/vga_raster.h"

namespace {

struct ModeGeometry {
  std::int16_t x_pixels = 0;
  std::int16_t y_pixels = 0;
  std::int16_t text_columns = 0;
  std::int16_t text_rows = 0;
  std::int16_t colours = 0;
  std::int16_t bits_per_pixel = 0;
  std::int16_t pages = 0;
};

ModeGeometry GeometryOf(std::uint8_t mode) {
  switch (mode) {
    case 0:
    case 1:
      return {0, 0, 40, 25, 16, 4, 8};
    case 2:
    case 3:
      return {0, 0, 80, 25, 16, 4, 8};
    case 4:
    case 5:
      return {320, 200, 40, 25, 4, 2, 1};
    case 6:
      return {640, 200, 80, 25, 2, 1, 1};
    case 7:
      return {0, 0, 80, 25, 2, 1, 1};
    case 8:
      return {720, 348, 80, 25, 2, 1, 2};
    case 13:
      return {320, 200, 40, 25, 16, 4, 8};
    case 14:
      return {640, 200, 80, 25, 16, 4, 4};
    case 15:
      return {640, 350, 80, 25, 2, 1, 2};
    case 16:
      return {640, 350, 80, 25, 16, 4, 2};
    case 17:
      return {640, 480, 80, 30, 2, 1, 1};
    case 18:
      return {640, 480, 80, 30, 16, 4, 1};
    case 19:
      return {320, 200, 40, 25, 256, 8, 1};
    default:
      return {0, 0, 80, 25, 16, 4, 1};
  }
}

bool IsGraphicsMode(std::uint8_t mode) { return mode >= 4 && mode != 7; }

// Monitor codes and adapter memory (KB) as the library reports them.
constexpr std::int16_t kMonitorMono = 0x01;
constexpr std::int16_t kMonitorColour = 0x02;
constexpr std::int16_t kMonitorEnhanced = 0x04;
constexpr std::int16_t kMonitorAnalogMono = 0x08;
constexpr std::int16_t kMonitorAnalogColour = 0x10;

struct Display {
  std::int16_t monitor = 0;
  std::int16_t memory_kb = 0;
};

Display DisplayOf(pc::MachineKind kind) {
  switch (kind) {
    case pc::MachineKind::kVga:
      return {kMonitorAnalogColour, 256};
    case pc::MachineKind::kVgaMono:
      return {kMonitorAnalogMono, 256};
    case pc::MachineKind::kMcga:
      return {kMonitorAnalogColour, 64};
    case pc::MachineKind::kEga:
      return {kMonitorEnhanced, 256};
    case pc::MachineKind::kCga:
      return {kMonitorColour, 16};
    case pc::MachineKind::kHercules:
      return {kMonitorMono, 64};
    case pc::MachineKind::kMda:
      return {kMonitorMono, 4};
  }
  return {};
}

pc::VgaSurface::DrawState& State(pc::Machine& m) { return m.vga().state(); }

void SetStatus(pc::Machine& m, std::int16_t status) { State(m).status = status; }

std::int16_t StatusOf(pc::DrawOutcome outcome) {
  switch (outcome) {
    case pc::DrawOutcome::kDrawn:
      return kGfxOk;
    case pc::DrawOutcome::kClipped:
      return kGfxClipped;
    case pc::DrawOutcome::kNothing:
      return kGfxNoOutput;
  }
  return kGfxError;
}

// Reports the outcome; the result is non-zero when something was drawn.
std::int16_t Report(pc::Machine& m, pc::DrawOutcome outcome) {
  SetStatus(m, StatusOf(outcome));
  return outcome == pc::DrawOutcome::kNothing ? 0 : 1;
}

int PhysicalX(const pc::Machine& m, std::int16_t x) { return m.vga().state().view_x1 + x; }
int PhysicalY(const pc::Machine& m, std::int16_t y) { return m.vga().state().view_y1 + y; }

bool ValidColour(std::int16_t index) { return index >= 0 && index <= 15; }

}  // namespace

std::int16_t GfxSetVideoMode(std::int16_t mode) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  const pc::VideoBios& bios = m.video_bios();
  std::uint8_t chosen = 0;
  if (mode == kGfxMaxResolutionMode) {
    chosen = bios.highest_graphics_mode();
    if (!IsGraphicsMode(chosen)) {
      SetStatus(m, kGfxModeNotSupported);
      return 0;
    }
  } else if (mode >= 0 && mode <= 0x7F && bios.offers(static_cast<std::uint8_t>(mode))) {
    chosen = static_cast<std::uint8_t>(mode);
  } else {
    SetStatus(m, kGfxModeNotSupported);
    return 0;
  }
  m.set_video_mode(chosen);
  SetStatus(m, kGfxOk);
  return GeometryOf(chosen).text_rows;
}

GfxVideoConfig* GfxGetVideoConfig(GfxVideoConfig* config) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  if (config == nullptr) {
    SetStatus(m, kGfxInvalidParameter);
    return nullptr;
  }
  const std::uint8_t mode = m.video_bios().mode();
  const ModeGeometry geometry = GeometryOf(mode);
  const Display display = DisplayOf(m.config().machine);
  config->numxpixels = geometry.x_pixels;
  config->numypixels = geometry.y_pixels;
  config->numtextcols = geometry.text_columns;
  config->numtextrows = geometry.text_rows;
  config->numcolors = geometry.colours;
  config->bitsperpixel = geometry.bits_per_pixel;
  config->numvideopages = geometry.pages;
  config->mode = mode;
  config->adapter = m.video_bios().adapter_code();
  config->monitor = display.monitor;
  config->memory = display.memory_kb;
  SetStatus(m, kGfxOk);
  return config;
}

std::int32_t GfxSetBackgroundColor(std::int32_t color) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  const std::int32_t old = static_cast<std::int32_t>(m.vga().background_bgr());
  m.vga().set_background_bgr(static_cast<std::uint32_t>(color) & 0x3F3F3F);
  SetStatus(m, kGfxOk);
  return old;
}

std::int32_t GfxGetBackgroundColor() {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  SetStatus(m, kGfxOk);
  return static_cast<std::int32_t>(m.vga().background_bgr());
}

std::int16_t GfxSetTextColor(std::int16_t attribute) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  const std::int16_t old = State(m).text_attribute;
  State(m).text_attribute = attribute;
  SetStatus(m, kGfxOk);
  return old;
}

std::int16_t GfxGetTextColor() {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  SetStatus(m, kGfxOk);
  return State(m).text_attribute;
}

std::int16_t GfxSetColor(std::int16_t index) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  if (!ValidColour(index)) {
    SetStatus(m, kGfxInvalidParameter);
    return -1;
  }
  const std::int16_t old = State(m).colour;
  State(m).colour = static_cast<std::uint8_t>(index);
  SetStatus(m, kGfxOk);
  return old;
}

std::int16_t GfxGetColor() {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  SetStatus(m, kGfxOk);
  return State(m).colour;
}

void GfxClearScreen(std::int16_t area) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  if (area == kGfxClearScreen) {
    pc::ClearToBackground(m.vga(), pc::ClipRect{});
  } else if (area == kGfxClearViewport) {
    pc::ClearToBackground(m.vga(), pc::ViewportClip(m.vga()));
  } else {
    SetStatus(m, kGfxInvalidParameter);
    return;
  }
  SetStatus(m, kGfxOk);
}

void GfxSetViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  const pc::ClipRect view = pc::ClipToScreen(x1, y1, x2, y2);
  if (view.empty()) {
    SetStatus(m, kGfxInvalidParameter);
    return;
  }
  pc::VgaSurface::DrawState& s = State(m);
  s.view_x1 = view.x1;
  s.view_y1 = view.y1;
  s.view_x2 = view.x2;
  s.view_y2 = view.y2;
  SetStatus(m, kGfxOk);
}

void GfxMoveTo(std::int16_t x, std::int16_t y) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  State(m).x = PhysicalX(m, x);
  State(m).y = PhysicalY(m, y);
  SetStatus(m, kGfxOk);
}

std::int16_t GfxLineTo(std::int16_t x, std::int16_t y) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  pc::VgaSurface::DrawState& s = State(m);
  const int to_x = PhysicalX(m, x);
  const int to_y = PhysicalY(m, y);
  const pc::DrawOutcome outcome =
      pc::DrawLine(m.vga(), s.x, s.y, to_x, to_y, s.colour, pc::ViewportClip(m.vga()));
  s.x = to_x;
  s.y = to_y;
  return Report(m, outcome);
}

std::int16_t GfxEllipse(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  if (control != kGfxOutline && control != kGfxFill) {
    SetStatus(m, kGfxInvalidParameter);
    return 0;
  }
  return Report(m, pc::DrawEllipse(m.vga(), PhysicalX(m, x1), PhysicalY(m, y1), PhysicalX(m, x2),
                                   PhysicalY(m, y2), control == kGfxFill, State(m).colour,
                                   pc::ViewportClip(m.vga())));
}

std::int16_t GfxArc(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  return Report(m,
                pc::DrawArc(m.vga(), PhysicalX(m, x1), PhysicalY(m, y1), PhysicalX(m, x2),
                            PhysicalY(m, y2), PhysicalX(m, x3), PhysicalY(m, y3), PhysicalX(m, x4),
                            PhysicalY(m, y4), State(m).colour, pc::ViewportClip(m.vga())));
}

std::int16_t GfxFloodFill(std::int16_t x, std::int16_t y, std::int16_t boundary) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  if (!ValidColour(boundary)) {
    SetStatus(m, kGfxInvalidParameter);
    return 0;
  }
  return Report(m, pc::FloodFill(m.vga(), PhysicalX(m, x), PhysicalY(m, y),
                                 static_cast<std::uint8_t>(boundary), State(m).colour,
                                 pc::ViewportClip(m.vga())));
}

std::int16_t GfxGetPixel(std::int16_t x, std::int16_t y) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  const int value =
      pc::ReadPixel(m.vga(), PhysicalX(m, x), PhysicalY(m, y), pc::ViewportClip(m.vga()));
  SetStatus(m, value < 0 ? kGfxNoOutput : kGfxOk);
  return static_cast<std::int16_t>(value);
}

std::int32_t GfxImageSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  const int width = std::abs(x2 - x1) + 1;
  const int height = std::abs(y2 - y1) + 1;
  if (width > 0xFFFF || height > 0xFFFF) {
    SetStatus(m, kGfxInvalidParameter);
    return 0;
  }
  SetStatus(m, kGfxOk);
  return static_cast<std::int32_t>(pc::ImageBytes(width, height));
}

void GfxGetImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::uint8_t* buffer) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  if (buffer == nullptr || std::abs(x2 - x1) >= 0xFFFF || std::abs(y2 - y1) >= 0xFFFF) {
    SetStatus(m, kGfxInvalidParameter);
    return;
  }
  SetStatus(m, StatusOf(pc::GetImage(m.vga(), PhysicalX(m, x1), PhysicalY(m, y1), PhysicalX(m, x2),
                                     PhysicalY(m, y2), buffer)));
}

void GfxPutImage(std::int16_t x, std::int16_t y, const std::uint8_t* buffer, std::int16_t action) {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  pc::ImageAction combine = pc::ImageAction::kPset;
  switch (action) {
    case kGfxPutOr:
      combine = pc::ImageAction::kOr;
      break;
    case kGfxPutAnd:
      combine = pc::ImageAction::kAnd;
      break;
    case kGfxPutReset:
      combine = pc::ImageAction::kPreset;
      break;
    case kGfxPutSet:
      combine = pc::ImageAction::kPset;
      break;
    case kGfxPutXor:
      combine = pc::ImageAction::kXor;
      break;
    default:
      SetStatus(m, kGfxInvalidParameter);
      return;
  }
  if (buffer == nullptr) {
    SetStatus(m, kGfxInvalidParameter);
    return;
  }
  SetStatus(m, StatusOf(pc::PutImage(m.vga(), PhysicalX(m, x), PhysicalY(m, y), buffer, combine,
                                     pc::ViewportClip(m.vga()))));
}

std::int16_t GfxStatus() {
  pc::Machine& m = pc::Machine::current();
  m.sync();
  return State(m).status;
}
