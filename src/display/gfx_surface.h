#pragma once
// The graphics surface as the program sees it: a graphics library over the
// virtual PC's VGA. Arguments are physical pixels, y downward; the origin is
// the viewport's top-left corner.

#include <cstdint>

// Video modes and the special "highest resolution" request.
inline constexpr std::int16_t kGfxMaxResolutionMode = -3;
inline constexpr std::int16_t kGfxMode640x480x16 = 18;

// Adapter codes as GfxGetVideoConfig reports them.
inline constexpr std::int16_t kGfxAdapterMda = 0x01;
inline constexpr std::int16_t kGfxAdapterCga = 0x02;
inline constexpr std::int16_t kGfxAdapterEga = 0x04;
inline constexpr std::int16_t kGfxAdapterVga = 0x08;
inline constexpr std::int16_t kGfxAdapterMcga = 0x10;
inline constexpr std::int16_t kGfxAdapterHercules = 0x20;

// GfxEllipse controls.
inline constexpr std::int16_t kGfxOutline = 2;
inline constexpr std::int16_t kGfxFill = 3;

// GfxPutImage actions.
inline constexpr std::int16_t kGfxPutOr = 0;
inline constexpr std::int16_t kGfxPutAnd = 1;
inline constexpr std::int16_t kGfxPutReset = 2;
inline constexpr std::int16_t kGfxPutSet = 3;
inline constexpr std::int16_t kGfxPutXor = 4;

// GfxClearScreen areas.
inline constexpr std::int16_t kGfxClearScreen = 0;
inline constexpr std::int16_t kGfxClearViewport = 1;

// GfxStatus results: 0 success, negative errors, positive warnings.
inline constexpr std::int16_t kGfxOk = 0;
inline constexpr std::int16_t kGfxError = -1;
inline constexpr std::int16_t kGfxModeNotSupported = -2;
inline constexpr std::int16_t kGfxNotInProperMode = -3;
inline constexpr std::int16_t kGfxInvalidParameter = -5;
inline constexpr std::int16_t kGfxFontFileNotFound = -8;
inline constexpr std::int16_t kGfxInvalidFontFile = -9;
inline constexpr std::int16_t kGfxNoOutput = 1;
inline constexpr std::int16_t kGfxClipped = 2;
inline constexpr std::int16_t kGfxParameterAltered = 3;

struct GfxVideoConfig {
  std::int16_t numxpixels = 0;
  std::int16_t numypixels = 0;
  std::int16_t numtextcols = 0;
  std::int16_t numtextrows = 0;
  std::int16_t numcolors = 0;
  std::int16_t bitsperpixel = 0;
  std::int16_t numvideopages = 0;
  std::int16_t mode = 0;
  std::int16_t adapter = 0;
  std::int16_t monitor = 0;
  std::int16_t memory = 0;
};

struct GfxFontInfo {
  std::int16_t type = 0;       // 0 bitmap
  std::int16_t ascent = 0;     // pixels from the cell top to the baseline
  std::int16_t pixwidth = 0;   // 0 for proportional fonts
  std::int16_t pixheight = 0;  // cell height
  std::int16_t avgwidth = 0;
  char filename[81] = {};
  char facename[32] = {};
};

// --- Modes and configuration ---
// Returns the number of text rows of the new mode, or 0 when it is refused.
std::int16_t GfxSetVideoMode(std::int16_t mode);
GfxVideoConfig* GfxGetVideoConfig(GfxVideoConfig* config);

// --- Colours ---
// Colour values are 0x00BBGGRR with 6-bit parts; results are the old value.
std::int32_t GfxSetBackgroundColor(std::int32_t color);
std::int32_t GfxGetBackgroundColor();
std::int16_t GfxSetTextColor(std::int16_t attribute);
std::int16_t GfxGetTextColor();
std::int16_t GfxSetColor(std::int16_t index);
std::int16_t GfxGetColor();

// --- Drawing ---
// Drawing results are non-zero when anything was drawn; GfxStatus then
// tells kGfxOk, kGfxClipped (partly outside the viewport) or kGfxNoOutput.
void GfxClearScreen(std::int16_t area);
// Screen corners, inclusive, kept to the screen; the top-left becomes the
// origin. The current position stays on the same screen pixel.
void GfxSetViewport(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void GfxMoveTo(std::int16_t x, std::int16_t y);
std::int16_t GfxLineTo(std::int16_t x, std::int16_t y);
std::int16_t GfxEllipse(std::int16_t control, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                        std::int16_t y2);
std::int16_t GfxArc(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                    std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4);
// 4-connected; a seed on the boundary colour fills nothing.
std::int16_t GfxFloodFill(std::int16_t x, std::int16_t y, std::int16_t boundary);
// -1 outside the viewport.
std::int16_t GfxGetPixel(std::int16_t x, std::int16_t y);

// --- Images ---
// Layout: width and height (16-bit little-endian), then per row the four bit
// planes of (width + 7) / 8 bytes. Parts off the screen are clipped and
// reported as kGfxClipped.
std::int32_t GfxImageSize(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void GfxGetImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                 std::uint8_t* buffer);
void GfxPutImage(std::int16_t x, std::int16_t y, const std::uint8_t* buffer, std::int16_t action);

// Status of the last surface call.
std::int16_t GfxStatus();

// --- Fonts and text ---
// Registers the fonts of a font file, a DOS path; the count, or <= 0.
std::int16_t GfxRegisterFonts(const char* path);
// "nN" selects font N (1-based); a negative result on failure.
std::int16_t GfxSetFont(const char* options);
// 0 on success, non-zero when no font is selected.
std::int16_t GfxGetFontInfo(GfxFontInfo* info);
void GfxSetTextVector(std::int16_t x, std::int16_t y);
// Text in the selected font, its cell's top-left at the current position,
// which then moves past it.
void GfxOutText(const char* text);
// Text in the machine's own 8 x 16 font at the text cursor.
void GfxOutTextPlain(const char* text);
void GfxUnregisterFonts();
