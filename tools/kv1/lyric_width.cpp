/*
 * Loads the player's font file once and returns a function that measures text in its font 2.
 */
#include "lyric_width.h"

#include <memory>

#include "pc/devices/vga_fonts.h"
#include "player_session.h"

namespace kv1tool {
namespace {

constexpr int kLyricFont = 2;

}  // namespace

std::function<int(std::string_view)> LyricTextWidth(const std::filesystem::path& fonts) {
  auto registered = std::make_shared<pc::VgaFonts>();
  if (registered->register_file(fonts) < kLyricFont || !registered->select(kLyricFont)) {
    throw ConvertError(fonts.string() + ": the player's font file cannot be read");
  }
  // The captured shared_ptr keeps the loaded fonts alive as long as any copy of the function.
  return [registered](std::string_view text) { return registered->text_width(text); };
}

}  // namespace kv1tool
