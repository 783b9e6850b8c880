/*
 * Converts between the screen's one byte per pixel and images stored as four bit planes. Both
 * directions go through a line buffer padded to whole groups of eight pixels, so a group can be
 * handled as one 64-bit word. GetImage gathers each word into one byte per plane; PutImage spreads
 * the plane bytes back into pixels and merges the visible part of the row with the screen under
 * the chosen action. The image header written by the first supplies the size read by the second.
 */
#include "pc/devices/vga_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pc {
namespace {

constexpr int kPlanes = 4;

// Rounds up to whole bytes: 8 pixels take 1 byte, 9 take 2.
int PlaneBytes(int width) { return (width + 7) / 8; }

// Eight pixels as one 64-bit word, pixel i in byte i (bits 8i to 8i + 7).
static_assert(std::endian::native == std::endian::little);
std::uint64_t LoadEight(const std::uint8_t* pixels) {
  std::uint64_t word = 0;
  // memcpy lets the word start at any address, which matters because screen runs begin at
  // arbitrary columns.
  std::memcpy(&word, pixels, sizeof word);
  return word;
}

void StoreEight(std::uint64_t word, std::uint8_t* pixels) {
  std::memcpy(pixels, &word, sizeof word);
}

// One plane's bits of eight pixels gathered into a byte, pixel 0 in bit 7:
// the multiplier moves bit 8i to bit 63 - i with no two bits colliding.
std::uint8_t GatherPlane(std::uint64_t eight, int plane) {
  const std::uint64_t bits = (eight >> plane) & 0x0101010101010101ULL;
  // With pixels 0 and 7 set, bits 0 and 56 land on 63 and 56, and the top byte is 0x81.
  return static_cast<std::uint8_t>((bits * 0x8040201008040201ULL) >> 56);
}

// The inverse: a plane byte spread to one bit per pixel byte.
constexpr std::array<std::uint64_t, 256> MakeSpreadTable() {
  std::array<std::uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) {
      // Value 0x80 sets bit 0 of the word (pixel 0), and value 0x01 sets bit 56 (pixel 7).
      if ((value >> (7 - i)) & 1) word |= std::uint64_t{1} << (8 * i);
    }
    table[static_cast<std::size_t>(value)] = word;
  }
  return table;
}
constexpr std::array<std::uint64_t, 256> kSpread = MakeSpreadTable();

int ReadWord(const std::uint8_t* bytes) { return bytes[0] | (bytes[1] << 8); }

void WriteWord(std::uint8_t* bytes, int value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr std::uint64_t kLowNibbles = 0x0F0F0F0F0F0F0F0FULL;

std::uint64_t Combine(std::uint64_t screen, std::uint64_t image, ImageAction action) {
  switch (action) {
    case ImageAction::kOr:
      return screen | image;
    case ImageAction::kAnd:
      return screen & image;
    case ImageAction::kPreset:
      // The complement also sets the upper half of every byte, so it is masked back to a colour
      // index: 5 becomes 10.
      return ~image & kLowNibbles;
    case ImageAction::kPset:
      return image;
    case ImageAction::kXor:
      return screen ^ image;
  }
  // Reached only for a value outside the enumerators, and leaves the screen as it was.
  return screen;
}

// Eight pixels at a time as words; the tail a pixel at a time.
template <ImageAction kAction>
void CombineRun(std::uint8_t* screen, const std::uint8_t* image, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    StoreEight(Combine(LoadEight(screen + i), LoadEight(image + i), kAction), screen + i);
  }
  for (; i < count; ++i) {
    screen[i] = static_cast<std::uint8_t>(Combine(screen[i], image[i], kAction) & 0x0F);
  }
}

// As a template argument the action is a constant inside CombineRun, so the switch in Combine can
// be settled once per row instead of once per word. kPset ignores the old pixels and is a plain
// copy.
void CombineRow(std::uint8_t* screen, const std::uint8_t* image, int count, ImageAction action) {
  switch (action) {
    case ImageAction::kOr:
      CombineRun<ImageAction::kOr>(screen, image, count);
      break;
    case ImageAction::kAnd:
      CombineRun<ImageAction::kAnd>(screen, image, count);
      break;
    case ImageAction::kPreset:
      CombineRun<ImageAction::kPreset>(screen, image, count);
      break;
    case ImageAction::kPset:
      std::memcpy(screen, image, static_cast<std::size_t>(count));
      break;
    case ImageAction::kXor:
      CombineRun<ImageAction::kXor>(screen, image, count);
      break;
  }
}

}  // namespace

std::int64_t ImageBytes(int width, int height) {
  // The product is taken in 64 bits so large sizes do not overflow int. A 640 x 480 image needs 4
  // + 4 * 480 * 80 = 153604 bytes.
  return kImageHeaderBytes + std::int64_t{kPlanes} * height * PlaneBytes(width);
}

DrawOutcome GetImage(const VgaSurface& surface, int x1, int y1, int x2, int y2,
                     std::uint8_t* buffer) {
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  const int width = std::abs(x2 - x1) + 1;
  const int height = std::abs(y2 - y1) + 1;
  // The header and layout follow the requested rectangle, not its visible part, so the data fills
  // the size that ImageBytes gives.
  WriteWord(buffer, width);
  WriteWord(buffer + 2, height);
  const int plane_bytes = PlaneBytes(width);
  const ClipRect screen = ClipToScreen(left, top, left + width - 1, top + height - 1);
  const bool clipped = screen.x1 != left || screen.y1 != top || screen.x2 != left + width - 1 ||
                       screen.y2 != top + height - 1;

  // One row of pixels, padded to whole bytes, off-screen pixels 0.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(plane_bytes) * 8, 0);
  std::uint8_t* out = buffer + kImageHeaderBytes;
  for (int row = 0; row < height; ++row, out += kPlanes * plane_bytes) {
    const int y = top + row;
    // Cleared for each row, or rows below the screen would repeat the last visible one.
    std::fill(line.begin(), line.end(), 0);
    if (!screen.empty() && y >= screen.y1 && y <= screen.y2) {
      const std::uint8_t* from = surface.row(y) + screen.x1;
      // With left at -3, screen column 0 goes to line index 3 and the first three pixels stay 0.
      std::copy(from, from + (screen.x2 - screen.x1 + 1), line.begin() + (screen.x1 - left));
    }
    for (int byte = 0; byte < plane_bytes; ++byte) {
      const std::uint64_t eight = LoadEight(line.data() + 8 * byte);
      for (int plane = 0; plane < kPlanes; ++plane) {
        // Planes follow one another within a row: with 2 bytes per plane, byte 1 of plane 2 is
        // out[5].
        out[plane * plane_bytes + byte] = GatherPlane(eight, plane);
      }
    }
  }
  // Even when nothing was on screen, the header and zeroed rows have been written by now.
  if (screen.empty()) return DrawOutcome::kNothing;
  return clipped ? DrawOutcome::kClipped : DrawOutcome::kDrawn;
}

DrawOutcome PutImage(VgaSurface& surface, int x, int y, const std::uint8_t* buffer,
                     ImageAction action, const ClipRect& clip) {
  const int width = ReadWord(buffer);
  const int height = ReadWord(buffer + 2);
  // An empty image would otherwise give a right edge left of x, so it ends here before any row is
  // touched.
  if (width == 0 || height == 0) return DrawOutcome::kNothing;
  const int plane_bytes = PlaneBytes(width);
  const int left = std::max(x, clip.x1);
  const int right = std::min(x + width - 1, clip.x2);
  const int first = std::max(y, clip.y1);
  const int last = std::min(y + height - 1, clip.y2);
  if (left > right || first > last) return DrawOutcome::kNothing;

  std::vector<std::uint8_t> line(static_cast<std::size_t>(plane_bytes) * 8, 0);
  for (int screen_y = first; screen_y <= last; ++screen_y) {
    // Rows cut off by the clip are skipped in the data too: with y = -5 and a clip starting at 0,
    // reading begins at image row 5.
    const std::uint8_t* planes =
        buffer + kImageHeaderBytes + std::size_t{kPlanes} * plane_bytes * (screen_y - y);
    for (int byte = 0; byte < plane_bytes; ++byte) {
      // Spread words use only bit 0 of each byte, so shifts of up to 3 stay within their own
      // pixel, and the merged values are 0 to 15.
      const std::uint64_t eight = kSpread[planes[byte]] | kSpread[planes[plane_bytes + byte]] << 1 |
                                  kSpread[planes[2 * plane_bytes + byte]] << 2 |
                                  kSpread[planes[3 * plane_bytes + byte]] << 3;
      StoreEight(eight, line.data() + 8 * byte);
    }
    // The whole row is decoded first; left - x then skips the pixels hidden at the left, which
    // need not be a multiple of eight.
    CombineRow(surface.row(screen_y) + left, line.data() + (left - x), right - left + 1, action);
  }
  surface.touch();
  const bool whole = left == x && right == x + width - 1 && first == y && last == y + height - 1;
  return whole ? DrawOutcome::kDrawn : DrawOutcome::kClipped;
}

}  // namespace pc
