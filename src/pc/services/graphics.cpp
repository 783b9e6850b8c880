/*
 * Carries the graphics library's calls to the emulated machine. Each call brings the machine up to
 * date through Synced, then reaches the BIOS, the VGA surface, the fonts or the teletype. Colour,
 * position and viewport persist between calls in the machine's GraphicsState, so a drawing depends
 * on what earlier calls left there. Lines, ellipses, arcs, fills, pixel reads and image writes
 * turn the stored viewport into a ClipRect first.
 */
#include "pc/services/graphics.h"

#include "pc/devices/vga_ellipse.h"
#include "pc/devices/vga_flood_fill.h"
#include "pc/devices/vga_image.h"
#include "pc/devices/vga_raster.h"
#include "pc/machine.h"

namespace pc {
namespace {

// The default viewport in GraphicsState is built from the header's own size constants, so they
// must equal the rasteriser's or the initial clip would not match the screen.
static_assert(kGraphicsWidth == kScreenWidth && kGraphicsHeight == kScreenHeight);

Machine& Synced() {
  Machine& m = Machine::current();
  m.sync();
  return m;
}

// Built anew for each drawing because Graphics() hands out a mutable state, whose viewport fields
// can change without passing through GraphicsSetViewport.
ClipRect ViewportOf(const GraphicsState& s) {
  return ClipToScreen(s.view_x1, s.view_y1, s.view_x2, s.view_y2);
}

// Monitor codes as a graphics library reports them.
constexpr std::int16_t kMonitorMono = 0x01;
constexpr std::int16_t kMonitorColour = 0x02;
constexpr std::int16_t kMonitorEnhanced = 0x04;
constexpr std::int16_t kMonitorAnalogMono = 0x08;
constexpr std::int16_t kMonitorAnalogColour = 0x10;

// The adapter code passes through unchanged; the machine kind settles only the monitor code and
// the kilobytes of memory. A kind outside the cases gives 0 for both.
GraphicsDisplay DisplayOf(MachineKind kind, std::int16_t adapter) {
  switch (kind) {
    case MachineKind::kVga:
      return {adapter, kMonitorAnalogColour, 256};
    case MachineKind::kVgaMono:
      return {adapter, kMonitorAnalogMono, 256};
    case MachineKind::kMcga:
      return {adapter, kMonitorAnalogColour, 64};
    case MachineKind::kEga:
      return {adapter, kMonitorEnhanced, 256};
    case MachineKind::kCga:
      return {adapter, kMonitorColour, 16};
    case MachineKind::kHercules:
      return {adapter, kMonitorMono, 64};
    case MachineKind::kMda:
      return {adapter, kMonitorMono, 4};
  }
  return {adapter, 0, 0};
}

}  // namespace

// Syncs once, when the reference is fetched; reading or writing fields through a kept reference
// does not sync again.
GraphicsState& Graphics() { return Synced().graphics(); }

std::uint8_t GraphicsVideoMode() { return Synced().video_bios().mode(); }

std::uint8_t GraphicsHighestMode() { return Synced().video_bios().highest_graphics_mode(); }

bool GraphicsOffersMode(std::uint8_t mode) { return Synced().video_bios().offers(mode); }

void GraphicsSetVideoMode(std::uint8_t mode) { Synced().set_video_mode(mode); }

GraphicsDisplay GraphicsDisplayInfo() {
  Machine& m = Synced();
  // Two sources are joined here: the configured machine kind and the code the video BIOS reports
  // for the adapter.
  return DisplayOf(m.config().machine, m.video_bios().adapter_code());
}

std::uint32_t GraphicsBackground() { return Synced().vga().background_bgr(); }

void GraphicsSetBackground(std::uint32_t bgr) { Synced().vga().set_background_bgr(bgr); }

void GraphicsClear(bool viewport_only) {
  Machine& m = Synced();
  ClearToBackground(m.vga(), viewport_only ? ViewportOf(m.graphics()) : ClipRect{});
}

bool GraphicsSetViewport(int x1, int y1, int x2, int y2) {
  Machine& m = Synced();
  const ClipRect view = ClipToScreen(x1, y1, x2, y2);
  // Tested before the state is touched, so a rejected viewport leaves the old one whole.
  if (view.empty()) return false;
  GraphicsState& s = m.graphics();
  // The clipped corners are stored, not the arguments: x from 600 to 700 is kept as 600 to 639.
  s.view_x1 = view.x1;
  s.view_y1 = view.y1;
  s.view_x2 = view.x2;
  s.view_y2 = view.y2;
  return true;
}

DrawOutcome GraphicsLine(int x1, int y1, int x2, int y2) {
  Machine& m = Synced();
  const GraphicsState& s = m.graphics();
  return DrawLine(m.vga(), x1, y1, x2, y2, s.colour, ViewportOf(s));
}

DrawOutcome GraphicsEllipse(int x1, int y1, int x2, int y2, bool filled) {
  Machine& m = Synced();
  const GraphicsState& s = m.graphics();
  return DrawEllipse(m.vga(), x1, y1, x2, y2, filled, s.colour, ViewportOf(s));
}

DrawOutcome GraphicsArc(int x1, int y1, int x2, int y2, int start_x, int start_y, int end_x,
                        int end_y) {
  Machine& m = Synced();
  const GraphicsState& s = m.graphics();
  return DrawArc(m.vga(), x1, y1, x2, y2, start_x, start_y, end_x, end_y, s.colour, ViewportOf(s));
}

DrawOutcome GraphicsFloodFill(int x, int y, std::uint8_t boundary) {
  Machine& m = Synced();
  const GraphicsState& s = m.graphics();
  return FloodFill(m.vga(), x, y, boundary, s.colour, ViewportOf(s));
}

int GraphicsReadPixel(int x, int y) {
  Machine& m = Synced();
  return ReadPixel(m.vga(), x, y, ViewportOf(m.graphics()));
}

std::int64_t GraphicsImageBytes(int width, int height) {
  // The size follows from the arguments alone; the call is made only to sync, as the other
  // services do.
  Synced();
  return ImageBytes(width, height);
}

// No buffer length is passed on, so the caller must provide room for the whole image beforehand,
// as counted by GraphicsImageBytes.
DrawOutcome GraphicsGetImage(int x1, int y1, int x2, int y2, std::uint8_t* buffer) {
  return GetImage(Synced().vga(), x1, y1, x2, y2, buffer);
}

// The state's colour plays no part, since the pixels come from the buffer; only the viewport is
// taken from the state.
DrawOutcome GraphicsPutImage(int x, int y, const std::uint8_t* buffer, ImageAction action) {
  Machine& m = Synced();
  return PutImage(m.vga(), x, y, buffer, action, ViewportOf(m.graphics()));
}

int GraphicsRegisterFonts(const char* dos_path) {
  Machine& m = Synced();
  const auto host_path = m.drives().resolve(dos_path, true);
  // A path that does not resolve ends here, before the registered fonts are touched.
  if (!host_path) return -1;
  return m.fonts().register_file(*host_path, dos_path);
}

void GraphicsUnregisterFonts() { Synced().fonts().unregister_all(); }

bool GraphicsSelectFont(int number) { return Synced().fonts().select(number); }

bool GraphicsFontSelected() { return Synced().fonts().has_selection(); }

FontMetrics GraphicsFontMetrics() { return Synced().fonts().metrics(); }

void GraphicsDrawText(std::string_view text) {
  Machine& m = Synced();
  GraphicsState& s = m.graphics();
  VgaSurface& vga = m.vga();
  const int width =
      m.fonts().draw(vga, s.x, s.y, s.colour, text, s.view_x1, s.view_y1, s.view_x2, s.view_y2);
  // Only x advances, by the width the fonts report, so a second call continues on the same line.
  // With x at 100 and a width of 24, the next text starts at 124; a width of 0 leaves the position
  // alone.
  s.x += width;
  vga.touch();
}

// Independent of GraphicsState: the colour is an argument, the teletype keeps its own cursor, and
// neither the current position nor the viewport is consulted or changed.
void GraphicsTeletypeText(std::string_view text, std::uint8_t colour) {
  Machine& m = Synced();
  m.teletype().write(m.vga(), text, colour);
}

}  // namespace pc
