/*
 * Turns Windows bitmap fonts into lists of set pixels at load time, so drawing and measuring text
 * never call FreeType. Registration opens each face of a file in turn, renders all 256 character
 * codes, and closes the face again, keeping only copied metrics and pixel offsets. Selecting a
 * number points at one of the kept fonts; metrics, draw and text_width all work from that pointer
 * and give empty metrics or 0 while it is null.
 */
#include "pc/devices/vga_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace pc {
namespace {

// A glyph as the offsets of its set pixels from the cell's top-left corner,
// so drawing is a walk over the ink alone.
struct CachedGlyph {
  std::vector<std::pair<std::int16_t, std::int16_t>> ink;
  int advance = 0;
};

struct LoadedFont {
  std::string face_name;
  std::string file_name;
  int ascent = 0;
  int height = 0;
  int fixed_width = 0;
  int average_width = 0;
  std::array<CachedGlyph, 256> glyphs{};
};

// Owns one FT_Face for a scope, so the early return in LoadFont still closes it. Copying is
// deleted because two owners would close the same face twice.
class FaceHandle {
 public:
  FaceHandle(FT_Library library, const std::string& path, FT_Long index) {
    if (FT_New_Face(library, path.c_str(), index, &face_) != 0) face_ = nullptr;
  }
  ~FaceHandle() {
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  FaceHandle(const FaceHandle&) = delete;
  FaceHandle& operator=(const FaceHandle&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Face face_ = nullptr;
};

FT_UInt GlyphIndexOf(FT_Face face, const FT_WinFNT_HeaderRec& header, unsigned code) {
  // A face with a character map does its own lookup; the arithmetic below serves faces without
  // one.
  if (face->charmap != nullptr) return FT_Get_Char_Index(face, code);
  // Index 0 is the font's default character.
  if (code < header.first_char || code > header.last_char) return 0;
  // Shifted by one because index 0 is taken: with first_char 32, code 65 becomes index 34.
  return code - header.first_char + 1;
}

CachedGlyph RenderGlyph(FT_Face face, FT_UInt index, int ascent) {
  CachedGlyph glyph;
  // A glyph that fails to load stays empty with advance 0, so it neither draws nor moves the pen,
  // and the rest of the font still loads.
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) != 0) {
    return glyph;
  }
  const FT_GlyphSlot slot = face->glyph;
  // The advance is 26.6 fixed point; adding 32 rounds to the nearest pixel, so 544 (8.5 pixels)
  // becomes 576 >> 6 = 9.
  glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return glyph;
  // bitmap_top counts upward from the baseline, while rows here count downward from the cell's
  // top: ascent 12 and bitmap_top 9 put the first row at 3.
  const int top = ascent - slot->bitmap_top;
  for (unsigned row = 0; row < bm.rows; ++row) {
    const unsigned char* line = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
    for (unsigned col = 0; col < bm.width; ++col) {
      // The leftmost pixel is the top bit of each byte: column 10 is tested in byte 1 with mask
      // 0x20.
      if ((line[col / 8] & (0x80u >> (col % 8))) == 0) continue;
      glyph.ink.emplace_back(static_cast<std::int16_t>(slot->bitmap_left + static_cast<int>(col)),
                             static_cast<std::int16_t>(top + static_cast<int>(row)));
    }
  }
  return glyph;
}

// Reads one bitmap face; false for outline fonts and anything unreadable.
bool LoadFont(FT_Library library, const std::string& path, FT_Long index, LoadedFont& font,
              FT_Long& face_count) {
  const FaceHandle handle(library, path, index);
  const FT_Face face = handle.get();
  FT_WinFNT_HeaderRec header{};
  // The header call fails for faces that are not Windows FNT, which is how outline fonts are
  // turned away. A size must be selected before any glyph can be loaded.
  if (face == nullptr || FT_Get_WinFNT_Header(face, &header) != 0 || face->num_fixed_sizes < 1 ||
      FT_Select_Size(face, 0) != 0) {
    return false;
  }
  face_count = face->num_faces;
  font.face_name = face->family_name != nullptr ? face->family_name : "";
  font.ascent = header.ascent;
  font.height = header.pixel_height;
  font.fixed_width = header.pixel_width;
  font.average_width = header.avg_width;
  for (unsigned code = 0; code < font.glyphs.size(); ++code) {
    font.glyphs[code] = RenderGlyph(face, GlyphIndexOf(face, header, code), font.ascent);
  }
  return true;
}

}  // namespace

struct VgaFonts::Impl {
  FT_Library library = nullptr;
  std::vector<std::unique_ptr<LoadedFont>> fonts;
  // Points into fonts. The unique_ptr elements keep each font at a fixed address, so registering
  // more fonts does not invalidate it.
  const LoadedFont* selected = nullptr;
};

VgaFonts::VgaFonts() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;
}

VgaFonts::~VgaFonts() {
  impl_->fonts.clear();
  if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
}

int VgaFonts::register_file(const std::filesystem::path& host_path, std::string_view file_name) {
  if (impl_->library == nullptr) return 0;
  std::vector<std::unique_ptr<LoadedFont>> loaded;
  FT_Long face_count = 1;
  // The count starts at 1 to get the first face opened; LoadFont then replaces it with the file's
  // real number. Fonts gather in a local list, so a failure at any face returns 0 and leaves the
  // registered ones untouched.
  for (FT_Long i = 0; i < face_count; ++i) {
    auto font = std::make_unique<LoadedFont>();
    if (!LoadFont(impl_->library, host_path.string(), i, *font, face_count)) return 0;
    font->file_name = file_name.empty() ? host_path.string() : std::string(file_name);
    loaded.push_back(std::move(font));
  }
  for (auto& font : loaded) impl_->fonts.push_back(std::move(font));
  return static_cast<int>(loaded.size());
}

void VgaFonts::unregister_all() {
  impl_->fonts.clear();
  // Must go together with the fonts, or the pointer would refer to a destroyed one.
  impl_->selected = nullptr;
}

int VgaFonts::registered_count() const { return static_cast<int>(impl_->fonts.size()); }

bool VgaFonts::select(int number) {
  if (number < 1 || number > registered_count()) return false;
  impl_->selected = impl_->fonts[static_cast<std::size_t>(number - 1)].get();
  return true;
}

bool VgaFonts::has_selection() const { return impl_->selected != nullptr; }

FontMetrics VgaFonts::metrics() const {
  const LoadedFont* f = impl_->selected;
  if (f == nullptr) return {};
  return FontMetrics{f->ascent,        f->height,    f->fixed_width,
                     f->average_width, f->face_name, f->file_name};
}

int VgaFonts::draw(VgaSurface& surface, int x, int y, std::uint8_t colour, std::string_view text,
                   int clip_x1, int clip_y1, int clip_x2, int clip_y2) const {
  const LoadedFont* f = impl_->selected;
  if (f == nullptr) return 0;
  const int left = std::max(clip_x1, 0);
  const int top = std::max(clip_y1, 0);
  const int right = std::min(clip_x2, kScreenWidth - 1);
  const int bottom = std::min(clip_y2, kScreenHeight - 1);
  int pen_x = x;
  for (const char c : text) {
    // Plain char may be signed; without the cast, codes from 128 up could give an index outside
    // the table.
    const CachedGlyph& g = f->glyphs[static_cast<unsigned char>(c)];
    for (const auto& [dx, dy] : g.ink) {
      const int px = pen_x + dx;
      const int py = y + dy;
      if (px >= left && px <= right && py >= top && py <= bottom) surface.set_pixel(px, py, colour);
    }
    // The pen moves on even when the glyph was clipped, so the result equals text_width for the
    // same text.
    pen_x += g.advance;
  }
  return pen_x - x;
}

int VgaFonts::text_width(std::string_view text) const {
  const LoadedFont* f = impl_->selected;
  if (f == nullptr) return 0;
  int width = 0;
  for (const char c : text) width += f->glyphs[static_cast<unsigned char>(c)].advance;
  return width;
}

}  // namespace pc
