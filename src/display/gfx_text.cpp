// The text part of the graphics surface: fonts registered from a font file,
// text in the selected font at the current position, and plain text through
// the BIOS teletype.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "display/gfx_surface.h"
#include "pc/services/graphics.h"

namespace {

void SetStatus(std::int16_t status) { pc::Graphics().status = status; }

// The number after the first 'n' option of a font options string, or 0.
int FontNumberOption(std::string_view options) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(options[i])) != 'n') continue;
    int number = 0;
    std::size_t j = i + 1;
    for (; j < options.size() && std::isdigit(static_cast<unsigned char>(options[j])); ++j) {
      number = std::min(number * 10 + (options[j] - '0'), 10000);
    }
    if (j > i + 1) return number;
  }
  return 0;
}

void CopyText(char* field, std::size_t size, std::string_view text) {
  const std::size_t n = std::min(size - 1, text.size());
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

std::int16_t GfxRegisterFonts(const char* path) {
  const int count = pc::GraphicsRegisterFonts(path);
  if (count < 0) {
    SetStatus(kGfxFontFileNotFound);
    return kGfxFontFileNotFound;
  }
  if (count == 0) {
    SetStatus(kGfxInvalidFontFile);
    return kGfxInvalidFontFile;
  }
  SetStatus(kGfxOk);
  return static_cast<std::int16_t>(count);
}

std::int16_t GfxSetFont(const char* options) {
  const int number = FontNumberOption(options);
  if (!pc::GraphicsSelectFont(number)) {
    SetStatus(kGfxError);
    return kGfxError;
  }
  SetStatus(kGfxOk);
  return static_cast<std::int16_t>(number - 1);  // the font's index
}

std::int16_t GfxGetFontInfo(GfxFontInfo* info) {
  if (!pc::GraphicsFontSelected() || info == nullptr) {
    SetStatus(kGfxError);
    return kGfxError;
  }
  const pc::FontMetrics m = pc::GraphicsFontMetrics();
  *info = GfxFontInfo{};
  info->type = 0;
  info->ascent = static_cast<std::int16_t>(m.ascent);
  info->pixwidth = static_cast<std::int16_t>(m.fixed_width);
  info->pixheight = static_cast<std::int16_t>(m.height);
  info->avgwidth = static_cast<std::int16_t>(m.average_width);
  CopyText(info->filename, sizeof info->filename, m.file_name);
  CopyText(info->facename, sizeof info->facename, m.face_name);
  SetStatus(kGfxOk);
  return 0;
}

void GfxSetTextVector(std::int16_t x, std::int16_t y) {
  pc::GraphicsState& state = pc::Graphics();
  // (0, 0) names no direction and leaves the vector as it was.
  if (x != 0 || y != 0) {
    state.text_dx = x;
    state.text_dy = y;
  }
  state.status = kGfxOk;
}

void GfxOutText(const char* text) {
  if (!pc::GraphicsFontSelected()) {
    SetStatus(kGfxNoOutput);
    return;
  }
  // The current position is kept in screen pixels (GfxMoveTo adds the
  // viewport's origin).
  pc::GraphicsDrawText(text);
  SetStatus(kGfxOk);
}

void GfxOutTextPlain(const char* text) {
  // The text colour's low four bits are the foreground in graphics modes.
  const auto colour = static_cast<std::uint8_t>(pc::Graphics().text_attribute & 0x0F);
  pc::GraphicsTeletypeText(text, colour);
  SetStatus(kGfxOk);
}

void GfxUnregisterFonts() {
  pc::GraphicsUnregisterFonts();
  SetStatus(kGfxOk);
}
