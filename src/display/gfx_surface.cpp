// The graphics library over the virtual PC's graphics adapter: Gfx
// coordinates are relative to the viewport's top-left corner; the adapter
// works in physical pixels.

#include "display/gfx_surface.h"

#include <cstdlib>

#include "pc/services/graphics.h"

namespace {

// One row of the mode table. Text modes keep both pixel sizes at 0, so a caller can tell them from
// graphics modes by the geometry alone.
struct ModeGeometry {
  std::int16_t x_pixels = 0;
  std::int16_t y_pixels = 0;
  std::int16_t text_columns = 0;
  std::int16_t text_rows = 0;
  std::int16_t colours = 0;
  std::int16_t bits_per_pixel = 0;
  std::int16_t pages = 0;
};

// Total over all mode numbers: those without a case, such as 9 to 12 or 20 and up, get an 80 x 25
// text geometry with one page. Text rows are non-zero in every row, which lets GfxSetVideoMode
// keep 0 for refusal.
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

// Modes 0 to 3 and 7 are text. Numbers without a row in GeometryOf, such as 9, still count as
// graphics here.
bool IsGraphicsMode(std::uint8_t mode) { return mode >= 4 && mode != 7; }

void SetStatus(std::int16_t status) { pc::Graphics().status = status; }

// Turns the adapter's drawing outcome into the status that GfxStatus later hands back.
std::int16_t StatusOf(pc::DrawOutcome outcome) {
  switch (outcome) {
    case pc::DrawOutcome::kDrawn:
      return kGfxOk;
    case pc::DrawOutcome::kClipped:
      return kGfxClipped;
    case pc::DrawOutcome::kNothing:
      return kGfxNoOutput;
  }
  // Reached only by a value that matches no case above.
  return kGfxError;
}

// Reports the outcome; the result is non-zero when something was drawn.
std::int16_t Report(pc::DrawOutcome outcome) {
  // A clipped shape counts as drawn: the status becomes kGfxClipped while the result is still 1.
  // Only kNothing gives 0.
  SetStatus(StatusOf(outcome));
  return outcome == pc::DrawOutcome::kNothing ? 0 : 1;
}

// The sum is made in int, so an offset near the 16-bit limit does not wrap: origin 600 plus 32767
// gives 33367.
int PhysicalX(std::int16_t x) { return pc::Graphics().view_x1 + x; }
int PhysicalY(std::int16_t y) { return pc::Graphics().view_y1 + y; }

// The range is fixed at 0 to 15 whatever the current mode's colour count, even in mode 19 with its
// 256 colours.
bool ValidColour(std::int16_t index) { return index >= 0 && index <= 15; }

}  // namespace

std::int16_t GfxSetVideoMode(std::int16_t mode) {
  std::uint8_t chosen = 0;
  if (mode == kGfxMaxResolutionMode) {
    // This request is negative, so it has to be tested before the range check below. It is refused
    // when the best mode on offer is a text mode.
    chosen = pc::GraphicsHighestMode();
    if (!IsGraphicsMode(chosen)) {
      SetStatus(kGfxModeNotSupported);
      return 0;
    }
  } else if (mode >= 0 && mode <= 0x7F && pc::GraphicsOffersMode(static_cast<std::uint8_t>(mode))) {
    // The range test comes before any narrowing. Without it 274 would wrap to 18 and select a mode
    // nobody asked for.
    chosen = static_cast<std::uint8_t>(mode);
  } else {
    SetStatus(kGfxModeNotSupported);
    return 0;
  }
  pc::GraphicsSetVideoMode(chosen);
  SetStatus(kGfxOk);
  // Rows come from the local table, not from the adapter: mode 18 gives 30, mode 16 gives 25.
  return GeometryOf(chosen).text_rows;
}

GfxVideoConfig* GfxGetVideoConfig(GfxVideoConfig* config) {
  if (config == nullptr) {
    SetStatus(kGfxInvalidParameter);
    return nullptr;
  }
  // The mode is read back from the adapter on each call, so the geometry follows the mode in force
  // rather than the one last requested here.
  const std::uint8_t mode = pc::GraphicsVideoMode();
  const ModeGeometry geometry = GeometryOf(mode);
  const pc::GraphicsDisplay display = pc::GraphicsDisplayInfo();
  config->numxpixels = geometry.x_pixels;
  config->numypixels = geometry.y_pixels;
  config->numtextcols = geometry.text_columns;
  config->numtextrows = geometry.text_rows;
  config->numcolors = geometry.colours;
  config->bitsperpixel = geometry.bits_per_pixel;
  config->numvideopages = geometry.pages;
  config->mode = mode;
  config->adapter = display.adapter;
  config->monitor = display.monitor;
  config->memory = display.memory_kb;
  SetStatus(kGfxOk);
  return config;
}

std::int32_t GfxSetBackgroundColor(std::int32_t color) {
  // Read before the set below, which would otherwise replace the value to be returned.
  const auto old = static_cast<std::int32_t>(pc::GraphicsBackground());
  // The mask keeps six bits of each colour part and drops the top byte: 0x00FF4020 becomes
  // 0x003F0020.
  pc::GraphicsSetBackground(static_cast<std::uint32_t>(color) & 0x3F3F3F);
  SetStatus(kGfxOk);
  return old;
}

std::int32_t GfxGetBackgroundColor() {
  SetStatus(kGfxOk);
  return static_cast<std::int32_t>(pc::GraphicsBackground());
}

std::int16_t GfxSetTextColor(std::int16_t attribute) {
  pc::GraphicsState& s = pc::Graphics();
  const std::int16_t old = s.text_attribute;
  // Stored whole and unchecked; GfxOutTextPlain takes the low four bits when it draws.
  s.text_attribute = attribute;
  s.status = kGfxOk;
  return old;
}

std::int16_t GfxGetTextColor() {
  pc::GraphicsState& s = pc::Graphics();
  s.status = kGfxOk;
  return s.text_attribute;
}

std::int16_t GfxSetColor(std::int16_t index) {
  pc::GraphicsState& s = pc::Graphics();
  if (!ValidColour(index)) {
    s.status = kGfxInvalidParameter;
    // A refused index leaves the current colour alone, and -1 cannot be mistaken for an old index
    // of 0 to 15.
    return -1;
  }
  const std::int16_t old = s.colour;
  s.colour = static_cast<std::uint8_t>(index);
  s.status = kGfxOk;
  return old;
}

std::int16_t GfxGetColor() {
  pc::GraphicsState& s = pc::Graphics();
  s.status = kGfxOk;
  return s.colour;
}

void GfxClearScreen(std::int16_t area) {
  if (area != kGfxClearScreen && area != kGfxClearViewport) {
    SetStatus(kGfxInvalidParameter);
    return;
  }
  pc::GraphicsClear(area == kGfxClearViewport);
  SetStatus(kGfxOk);
}

void GfxSetViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // The corners are passed on without PhysicalX and PhysicalY because they are screen positions;
  // adding the old origin would make successive viewports drift.
  SetStatus(pc::GraphicsSetViewport(x1, y1, x2, y2) ? kGfxOk : kGfxInvalidParameter);
}

void GfxMoveTo(std::int16_t x, std::int16_t y) {
  pc::GraphicsState& s = pc::Graphics();
  // The position is held in screen pixels. With the viewport's corner at (100, 50), moving to (10,
  // 20) stores (110, 70), and a later viewport change does not shift it.
  s.x = s.view_x1 + x;
  s.y = s.view_y1 + y;
  s.status = kGfxOk;
}

std::int16_t GfxLineTo(std::int16_t x, std::int16_t y) {
  pc::GraphicsState& s = pc::Graphics();
  const int to_x = s.view_x1 + x;
  const int to_y = s.view_y1 + y;
  const pc::DrawOutcome outcome = pc::GraphicsLine(s.x, s.y, to_x, to_y);
  // The position advances even when nothing was drawn, so a chain of lines stays connected after a
  // part outside the viewport.
  s.x = to_x;
  s.y = to_y;
  return Report(outcome);
}

std::int16_t GfxEllipse(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2) {
  // Checked before drawing, since the call below reduces the control to a single flag and would
  // treat any unknown value as an outline.
  if (control != kGfxOutline && control != kGfxFill) {
    SetStatus(kGfxInvalidParameter);
    return 0;
  }
  return Report(pc::GraphicsEllipse(PhysicalX(x1), PhysicalY(y1), PhysicalX(x2), PhysicalY(y2),
                                    control == kGfxFill));
}

std::int16_t GfxArc(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4) {
  // All four points get the same viewport offset, so the arc moves as a whole and keeps its shape.
  return Report(pc::GraphicsArc(PhysicalX(x1), PhysicalY(y1), PhysicalX(x2), PhysicalY(y2),
                                PhysicalX(x3), PhysicalY(y3), PhysicalX(x4), PhysicalY(y4)));
}

std::int16_t GfxFloodFill(std::int16_t x, std::int16_t y, std::int16_t boundary) {
  // The check also guards the narrowing below: 256 would otherwise become boundary colour 0.
  if (!ValidColour(boundary)) {
    SetStatus(kGfxInvalidParameter);
    return 0;
  }
  return Report(
      pc::GraphicsFloodFill(PhysicalX(x), PhysicalY(y), static_cast<std::uint8_t>(boundary)));
}

std::int16_t GfxGetPixel(std::int16_t x, std::int16_t y) {
  const int value = pc::GraphicsReadPixel(PhysicalX(x), PhysicalY(y));
  // A negative value means no pixel could be read; it is passed through as the result and also
  // sets the status.
  SetStatus(value < 0 ? kGfxNoOutput : kGfxOk);
  return static_cast<std::int16_t>(value);
}

std::int32_t GfxImageSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // Corners may come in either order and both count: x from 10 to 19, or 19 to 10, is 10 pixels
  // wide.
  const int width = std::abs(x2 - x1) + 1;
  const int height = std::abs(y2 - y1) + 1;
  // Image sizes are stored in 16 bits. Corners at -32768 and 32767 span 65536 pixels, one more
  // than fits.
  if (width > 0xFFFF || height > 0xFFFF) {
    SetStatus(kGfxInvalidParameter);
    return 0;
  }
  SetStatus(kGfxOk);
  return static_cast<std::int32_t>(pc::GraphicsImageBytes(width, height));
}

void GfxGetImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::uint8_t* buffer) {
  // The same limit as in GfxImageSize, without the added 1: a distance of 65535 means 65536
  // pixels. The caller must supply a buffer of at least the size that function returns.
  if (buffer == nullptr || std::abs(x2 - x1) >= 0xFFFF || std::abs(y2 - y1) >= 0xFFFF) {
    SetStatus(kGfxInvalidParameter);
    return;
  }
  SetStatus(StatusOf(
      pc::GraphicsGetImage(PhysicalX(x1), PhysicalY(y1), PhysicalX(x2), PhysicalY(y2), buffer)));
}

void GfxPutImage(std::int16_t x, std::int16_t y, const std::uint8_t* buffer, std::int16_t action) {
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
      // An unknown action is refused before the buffer is looked at, so the initial kPset never
      // acts as a fallback.
      SetStatus(kGfxInvalidParameter);
      return;
  }
  if (buffer == nullptr) {
    SetStatus(kGfxInvalidParameter);
    return;
  }
  // With no return value, clipping or an empty result shows only in the status.
  SetStatus(StatusOf(pc::GraphicsPutImage(PhysicalX(x), PhysicalY(y), buffer, combine)));
}

// Reading does not reset the status, but the other surface calls overwrite it, so read it straight
// after the call of interest.
std::int16_t GfxStatus() { return pc::Graphics().status; }
