// The text part of the graphics surface: fonts registered from a font file,
// text in the selected font at the current position, and plain text through
// the BIOS teletype.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "display/gfx_surface.h"
#include "pc/machine.h"

namespace {

pc::Machine& SyncedMachine() {
  pc::Machine& machine = pc::Machine::current();
  machine.sync();
  return machine;
}

void SetStatus(pc::Machine& machine, std::int16_t status) { machine.vga().state().status = status; }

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
  pc::Machine& machine = SyncedMachine();
  const auto host_path = machine.drives().resolve(path, true);
  if (!host_path) {
    SetStatus(machine, kGfxFontFileNotFound);
    return kGfxFontFileNotFound;
  }
  const int count = machine.fonts().register_file(*host_path, path);
  if (count <= 0) {
    SetStatus(machine, kGfxInvalidFontFile);
    return kGfxInvalidFontFile;
  }
  SetStatus(machine, kGfxOk);
  return static_cast<std::int16_t>(count);
}

std::int16_t GfxSetFont(const char* options) {
  pc::Machine& machine = SyncedMachine();
  const int number = FontNumberOption(options);
  if (!machine.fonts().select(number)) {
    SetStatus(machine, kGfxError);
    return kGfxError;
  }
  SetStatus(machine, kGfxOk);
  return static_cast<std::int16_t>(number - 1);  // the font's index
}

std::int16_t GfxGetFontInfo(GfxFontInfo* info) {
  pc::Machine& machine = SyncedMachine();
  const pc::VgaFonts& fonts = machine.fonts();
  if (!fonts.has_selection() || info == nullptr) {
    SetStatus(machine, kGfxError);
    return kGfxError;
  }
  const pc::FontMetrics m = fonts.metrics();
  *info = GfxFontInfo{};
  info->type = 0;
  info->ascent = static_cast<std::int16_t>(m.ascent);
  info->pixwidth = static_cast<std::int16_t>(m.fixed_width);
  info->pixheight = static_cast<std::int16_t>(m.height);
  info->avgwidth = static_cast<std::int16_t>(m.average_width);
  CopyText(info->filename, sizeof info->filename, m.file_name);
  CopyText(info->facename, sizeof info->facename, m.face_name);
  SetStatus(machine, kGfxOk);
  return 0;
}

void GfxSetTextVector(std::int16_t x, std::int16_t y) {
  pc::Machine& machine = SyncedMachine();
  auto& state = machine.vga().state();
  // (0, 0) names no direction and leaves the vector as it was.
  if (x != 0 || y != 0) {
    state.text_dx = x;
    state.text_dy = y;
  }
  SetStatus(machine, kGfxOk);
}

void GfxOutText(const char* text) {
  pc::Machine& machine = SyncedMachine();
  pc::VgaSurface& vga = machine.vga();
  auto& state = vga.state();
  if (!machine.fonts().has_selection()) {
    SetStatus(machine, kGfxNoOutput);
    return;
  }
  // The current position is kept in screen pixels (GfxMoveTo adds the
  // viewport's origin).
  const int width = machine.fonts().draw(vga, state.x, state.y, state.colour, text, state.view_x1,
                                         state.view_y1, state.view_x2, state.view_y2);
  state.x += width;
  vga.touch();
  SetStatus(machine, kGfxOk);
}

void GfxOutTextPlain(const char* text) {
  pc::Machine& machine = SyncedMachine();
  pc::VgaSurface& vga = machine.vga();
  // The text colour's low four bits are the foreground in graphics modes.
  const auto colour = static_cast<std::uint8_t>(vga.state().text_attribute & 0x0F);
  machine.teletype().write(vga, text, colour);
  SetStatus(machine, kGfxOk);
}

void GfxUnregisterFonts() {
  pc::Machine& machine = SyncedMachine();
  machine.fonts().unregister_all();
  SetStatus(machine, kGfxOk);
}
