#include "fon_writer.h"

#include <algorithm>
#include <stdexcept>

namespace fon {
namespace {

// Little-endian byte sink with patching for offsets known only later.
class Bytes {
 public:
  std::size_t size() const { return data_.size(); }
  void u8(unsigned v) { data_.push_back(static_cast<std::uint8_t>(v)); }
  void u16(unsigned v) {
    u8(v & 0xFF);
    u8((v >> 8) & 0xFF);
  }
  void u32(std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  void bytes(const std::vector<std::uint8_t>& v) { data_.insert(data_.end(), v.begin(), v.end()); }
  void text(const std::string& s, std::size_t field_size) {
    for (std::size_t i = 0; i < field_size; ++i)
      u8(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
  }
  void cstring(const std::string& s) { text(s, s.size() + 1); }
  // Pascal string: a length byte, then the characters.
  void pstring(const std::string& s) {
    u8(static_cast<unsigned>(s.size()));
    text(s, s.size());
  }
  void pad_to(std::size_t alignment) {
    while (data_.size() % alignment != 0) u8(0);
  }
  void patch16(std::size_t at, unsigned v) {
    data_[at] = static_cast<std::uint8_t>(v & 0xFF);
    data_[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
  void patch32(std::size_t at, std::uint32_t v) {
    patch16(at, v & 0xFFFF);
    patch16(at + 2, v >> 16);
  }
  std::vector<std::uint8_t> take() { return std::move(data_); }
  const std::vector<std::uint8_t>& view() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

constexpr std::size_t kFnt3HeaderSize = 148;
// A FONTDIR entry repeats the FNT header up to dfBitsOffset.
constexpr std::size_t kFontDirHeaderSize = 113;

constexpr unsigned kPitchVariable = 0x01;
constexpr unsigned kFamilySwiss = 0x20;
constexpr std::uint32_t kFlagProportional = 0x0002;
constexpr std::uint32_t kFlagOneColour = 0x0010;

constexpr unsigned kTypeFontDir = 0x8007;
constexpr unsigned kTypeFont = 0x8008;
constexpr unsigned kResourceMoveablePreload = 0x0C50;
constexpr unsigned kResourceMoveableDiscardable = 0x1C30;
constexpr unsigned kAlignShift = 4;

int BytesPerColumnStrip(int width) { return (width + 7) / 8; }

// The glyph bitmaps: for each glyph, its 8-pixel-wide column strips in turn,
// each strip one byte per row from the top, bit 7 the leftmost pixel.
std::vector<std::uint8_t> GlyphStrips(const Glyph& g, int height) {
  std::vector<std::uint8_t> out;
  for (int strip = 0; strip < BytesPerColumnStrip(g.width); ++strip) {
    for (int row = 0; row < height; ++row) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = strip * 8 + bit;
        if (x < g.width && g.pixels[static_cast<std::size_t>(row * g.width + x)] != 0) {
          byte |= 0x80u >> bit;
        }
      }
      out.push_back(static_cast<std::uint8_t>(byte));
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeFnt(const Font& font) {
  if (font.glyphs.empty() || font.copyright.size() > 59) throw std::invalid_argument("bad font");
  const int last_char = font.first_char + static_cast<int>(font.glyphs.size()) - 1;
  int max_width = 0;
  int width_bytes = 0;
  for (const Glyph& g : font.glyphs) {
    max_width = std::max(max_width, g.width);
    width_bytes += BytesPerColumnStrip(g.width);
  }
  // The character table has one extra entry, the absolute space.
  const std::size_t table_size = (font.glyphs.size() + 1) * 6;
  const std::size_t bits_offset = kFnt3HeaderSize + table_size;

  std::vector<std::uint32_t> offsets;
  std::vector<std::uint8_t> bits;
  for (const Glyph& g : font.glyphs) {
    offsets.push_back(static_cast<std::uint32_t>(bits_offset + bits.size()));
    const auto strips = GlyphStrips(g, font.height);
    bits.insert(bits.end(), strips.begin(), strips.end());
  }
  const std::size_t face_offset = bits_offset + bits.size();
  const std::size_t file_size = face_offset + font.face_name.size() + 1;

  Bytes b;
  b.u16(0x0300);                                 // dfVersion
  b.u32(static_cast<std::uint32_t>(file_size));  // dfSize
  b.text(font.copyright, 60);                    // dfCopyright
  b.u16(0);                                      // dfType: raster
  b.u16(static_cast<unsigned>(font.points));     // dfPoints
  b.u16(96);                                     // dfVertRes
  b.u16(96);                                     // dfHorizRes
  b.u16(static_cast<unsigned>(font.ascent));     // dfAscent
  b.u16(static_cast<unsigned>(font.internal_leading));
  b.u16(0);  // dfExternalLeading
  b.u8(0);   // dfItalic
  b.u8(0);   // dfUnderline
  b.u8(0);   // dfStrikeOut
  b.u16(static_cast<unsigned>(font.weight));
  b.u8(0);   // dfCharSet: ANSI
  b.u16(0);  // dfPixWidth: 0 for a proportional font
  b.u16(static_cast<unsigned>(font.height));
  b.u8(kPitchVariable | kFamilySwiss);
  b.u16(static_cast<unsigned>(font.average_width));
  b.u16(static_cast<unsigned>(max_width));
  b.u8(static_cast<unsigned>(font.first_char));
  b.u8(static_cast<unsigned>(last_char));
  b.u8(static_cast<unsigned>(font.default_char - font.first_char));
  b.u8(static_cast<unsigned>(' ' - font.first_char));  // dfBreakChar
  b.u16(static_cast<unsigned>((width_bytes + 1) & ~1));
  b.u32(0);  // dfDevice: none
  b.u32(static_cast<std::uint32_t>(face_offset));
  b.u32(0);  // dfBitsPointer
  b.u32(static_cast<std::uint32_t>(bits_offset));
  b.u8(0);  // dfReserved
  b.u32(kFlagProportional | kFlagOneColour);
  b.u16(0);        // dfAspace
  b.u16(0);        // dfBspace
  b.u16(0);        // dfCspace
  b.u32(0);        // dfColorPointer
  b.text("", 16);  // dfReserved1
  if (b.size() != kFnt3HeaderSize) throw std::logic_error("FNT header size");

  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    b.u16(static_cast<unsigned>(font.glyphs[i].width));
    b.u32(offsets[i]);
  }
  b.u16(0);
  b.u32(static_cast<std::uint32_t>(face_offset));
  b.bytes(bits);
  b.cstring(font.face_name);
  return b.take();
}

std::vector<std::uint8_t> EncodeFon(const std::vector<Font>& fonts, const std::string& module_name,
                                    const std::string& description) {
  std::vector<std::vector<std::uint8_t>> fnts;
  for (const Font& f : fonts) fnts.push_back(EncodeFnt(f));

  Bytes b;
  // --- MZ header and a stub that says what the file is when run under DOS.
  const std::string message = "This is a KivoPlay font file, not a program.\r\n$";
  const std::vector<std::uint8_t> stub_code = {
      0x0E,              // push cs
      0x1F,              // pop ds
      0xBA, 0x0E, 0x00,  // mov dx, message
      0xB4, 0x09,        // mov ah, 9: print string
      0xCD, 0x21,        // int 21h
      0xB8, 0x01, 0x4C,  // mov ax, 4C01h: exit
      0xCD, 0x21,        // int 21h
  };
  const std::size_t stub_end = 0x40 + stub_code.size() + message.size();
  const std::size_t ne_offset = (stub_end + 15) & ~std::size_t{15};
  b.u16(0x5A4D);                                         // "MZ"
  b.u16(static_cast<unsigned>(stub_end % 512));          // bytes in the last page
  b.u16(static_cast<unsigned>((stub_end + 511) / 512));  // pages
  b.u16(0);                                              // relocations
  b.u16(4);                                              // header paragraphs
  b.u16(0);                                              // minimum extra paragraphs
  b.u16(0xFFFF);                                         // maximum extra paragraphs
  b.u16(0);                                              // SS
  b.u16(0xB8);                                           // SP
  b.u16(0);                                              // checksum
  b.u16(0);                                              // IP
  b.u16(0);                                              // CS
  b.u16(0x40);                                           // relocation table
  b.u16(0);                                              // overlay
  b.text("", 0x3C - b.size());
  b.u32(static_cast<std::uint32_t>(ne_offset));  // e_lfanew
  b.bytes(stub_code);
  b.text(message, message.size());
  b.pad_to(16);

  // --- NE header; table offsets are relative to it and patched below.
  const std::size_t ne = b.size();
  b.u16(0x454E);  // "NE"
  b.u8(5);        // linker version
  b.u8(10);       // linker revision
  const std::size_t at_entry_table = b.size();
  b.u16(0);
  const std::size_t at_entry_size = b.size();
  b.u16(0);
  b.u32(0);       // CRC
  b.u16(0x8000);  // a library module
  b.u16(0);       // automatic data segment
  b.u16(0);       // heap
  b.u16(0);       // stack
  b.u32(0);       // CS:IP
  b.u32(0);       // SS:SP
  b.u16(0);       // segments
  b.u16(0);       // module references
  const std::size_t at_nonresident_size = b.size();
  b.u16(0);
  const std::size_t at_segment_table = b.size();
  b.u16(0);
  const std::size_t at_resource_table = b.size();
  b.u16(0);
  const std::size_t at_resident_names = b.size();
  b.u16(0);
  const std::size_t at_module_refs = b.size();
  b.u16(0);
  const std::size_t at_imported_names = b.size();
  b.u16(0);
  const std::size_t at_nonresident_names = b.size();
  b.u32(0);  // from the start of the file
  b.u16(0);  // movable entries
  b.u16(kAlignShift);
  b.u16(0);       // resource segments
  b.u8(2);        // target: Windows
  b.u8(0);        // other flags
  b.u16(0);       // fast-load area
  b.u16(0);       // fast-load size
  b.u16(0);       // swap area
  b.u16(0x0300);  // expected Windows version
  const auto here = [&] { return static_cast<unsigned>(b.size() - ne); };

  b.patch16(at_segment_table, here());  // no segments
  b.patch16(at_resource_table, here());
  const std::size_t resource_table = b.size();
  b.u16(kAlignShift);
  b.u16(kTypeFontDir);
  b.u16(1);
  b.u32(0);
  const std::size_t fontdir_info = b.size();
  b.u16(0);  // offset, patched
  b.u16(0);  // length, patched
  b.u16(kResourceMoveablePreload);
  const std::size_t at_fontdir_name = b.size();
  b.u16(0);  // name, patched
  b.u16(0);
  b.u16(0);
  b.u16(kTypeFont);
  b.u16(static_cast<unsigned>(fonts.size()));
  b.u32(0);
  std::vector<std::size_t> font_info;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    font_info.push_back(b.size());
    b.u16(0);
    b.u16(0);
    b.u16(kResourceMoveableDiscardable);
    b.u16(0x8000 | static_cast<unsigned>(i + 1));  // integer id
    b.u16(0);
    b.u16(0);
  }
  b.u16(0);  // end of types
  // A named resource: the name's offset within the resource table.
  b.patch16(at_fontdir_name, static_cast<unsigned>(b.size() - resource_table));
  b.pstring("FONTDIR");
  b.u8(0);  // end of resource names

  b.patch16(at_resident_names, here());
  b.pstring(module_name);
  b.u16(0);
  b.u8(0);
  b.patch16(at_module_refs, here());
  b.patch16(at_imported_names, here());
  b.u8(0);
  b.patch16(at_entry_table, here());
  b.patch16(at_entry_size, 2);
  b.u16(0);  // no entry bundles
  b.patch32(at_nonresident_names, static_cast<std::uint32_t>(b.size()));
  const std::size_t nonresident_start = b.size();
  b.pstring(description);
  b.u16(0);
  b.u8(0);
  b.patch16(at_nonresident_size, static_cast<unsigned>(b.size() - nonresident_start));

  // --- Resources, each on an alignment unit.
  const auto place = [&](std::size_t info, const std::vector<std::uint8_t>& data) {
    b.pad_to(std::size_t{1} << kAlignShift);
    b.patch16(info, static_cast<unsigned>(b.size() >> kAlignShift));
    const std::size_t units = (data.size() + (1u << kAlignShift) - 1) >> kAlignShift;
    if (units > 0xFFFF || (b.size() >> kAlignShift) > 0xFFFF)
      throw std::length_error("font too big");
    b.patch16(info + 2, static_cast<unsigned>(units));
    b.bytes(data);
  };

  Bytes dir;
  dir.u16(static_cast<unsigned>(fonts.size()));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    dir.u16(static_cast<unsigned>(i + 1));
    dir.bytes(std::vector<std::uint8_t>(fnts[i].begin(), fnts[i].begin() + kFontDirHeaderSize));
    dir.cstring("");  // device name
    dir.cstring(fonts[i].face_name);
  }
  place(fontdir_info, dir.view());
  for (std::size_t i = 0; i < fonts.size(); ++i) place(font_info[i], fnts[i]);
  b.pad_to(std::size_t{1} << kAlignShift);
  return b.take();
}

}  // namespace fon
