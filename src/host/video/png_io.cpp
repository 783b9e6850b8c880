/*
 * Moves images between memory and PNG files through libpng. For indexed images, the public
 * functions check the data, open the file and report failures, while helpers in the unnamed
 * namespace make the libpng calls that may end in a longjmp. Those helpers turn a jump into a
 * plain result, so files and vectors owned by the callers are still released normally. A
 * screenshot is first copied out of the surface and then written like any other indexed image.
 */
#include "host/video/png_io.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <system_error>

#include "pc/devices/vga_surface.h"

namespace host {
namespace {

// unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// 2^26 is 67,108,864 pixels: 8192 x 8192 just passes, one more row does not. Both the indexed
// writer and the reader apply it.
constexpr long long kMaxPixels = 1LL << 26;

// libpng leaves by longjmp, so this frame holds nothing with a destructor.
bool EncodePng(std::FILE* file, const IndexedImage& image, const png_color* palette, int entries) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // An error in a later libpng call makes setjmp return a second time, nonzero. It has to come
  // after both structs exist, since this branch frees them, and before the first call that can
  // fail that way.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, entries);
  // Filters only cost time on palette images.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) {
    // Rows are packed without padding, one byte a pixel: at width 640, row 2 starts at byte 1280.
    png_write_row(png, image.indices.data() + static_cast<std::size_t>(y) * image.width);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// libpng's errors come back here by longjmp: nothing of this frame changes
// after the setjmp.
bool WriteRgbRows(png_structp png, png_infop info, std::FILE* out, int width, int height,
                  const std::vector<std::uint8_t>& bytes, bool alpha) {
  // Only reports the failure; WriteRgbPng owns png, info and the file, and releases them on
  // success and failure alike.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * (alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, bytes.data() + static_cast<std::size_t>(y) * row_bytes);
  }
  png_write_end(png, nullptr);
  return true;
}

// Lets ReadIndexedPng choose its message. kBroken also covers libpng structs that could not be
// created.
enum class DecodeResult { kOk, kBroken, kNotPalette, kTooLarge };

// As EncodePng: only the caller's image outlives a longjmp.
DecodeResult DecodePng(std::FILE* file, IndexedImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return DecodeResult::kBroken;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return DecodeResult::kBroken;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return DecodeResult::kBroken;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  DecodeResult result = DecodeResult::kOk;
  png_colorp palette = nullptr;
  int entries = 0;
  // The colour type is tested first because a truecolour PNG may carry a PLTE chunk too, as a mere
  // suggestion. The call also fills in palette and entries, which are used only once it has
  // succeeded.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_PLTE(png, info, &palette, &entries) == 0) {
    result = DecodeResult::kNotPalette;
  } else if (static_cast<long long>(width) * height > kMaxPixels) {
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass. The
    // limit also keeps width and height within int for the casts below.
    result = DecodeResult::kTooLarge;
  }
  if (result != DecodeResult::kOk) {
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
  }
  // Shallower pixels share bytes in the file: a 640 pixel row at 4 bits takes 320 bytes. Packing
  // spreads them to one index a byte, as the buffer expects, and must be requested before
  // png_read_update_info.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);

  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  // The palette pointer refers to memory owned by info, so the colours are copied before the
  // structs are destroyed.
  image.palette.resize(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    image.palette[static_cast<std::size_t>(i)] = {palette[i].red, palette[i].green,
                                                  palette[i].blue};
  }
  image.indices.assign(static_cast<std::size_t>(width) * height, 0);
  // One pass for a plain file, seven for an interlaced one. Each pass adds pixels to the same
  // rows, so the buffer must keep what earlier passes left there.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, image.indices.data() + static_cast<std::size_t>(y) * width, nullptr);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return DecodeResult::kOk;
}

// Returns false so that a caller can report and leave in one statement.
bool Fail(const std::filesystem::path& path, const char* why) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), why);
  return false;
}

}  // namespace

// Copies pixels and palette, so the image stays as it was when the surface changes later.
IndexedImage CaptureScreen(const pc::VgaSurface& surface) {
  IndexedImage image;
  image.width = pc::kScreenWidth;
  image.height = pc::kScreenHeight;
  image.indices.assign(surface.pixels(), surface.pixels() + pc::kScreenWidth * pc::kScreenHeight);
  for (const pc::Rgb& colour : surface.palette()) {
    image.palette.push_back({colour.r, colour.g, colour.b});
  }
  return image;
}

// The image is checked in full before the disk is touched, so a bad one leaves an existing file as
// it was.
bool WriteIndexedPng(const std::filesystem::path& path, const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      static_cast<long long>(image.width) * image.height > kMaxPixels ||
      image.indices.size() != static_cast<std::size_t>(image.width) * image.height) {
    return Fail(path, "cannot write PNG: image size and pixels disagree");
  }
  if (image.palette.empty() || image.palette.size() > 256) {
    return Fail(path, "cannot write PNG: palette needs 1 to 256 colours");
  }
  for (const std::uint8_t index : image.indices) {
    // With 16 colours, 15 is the highest index allowed.
    if (index >= image.palette.size()) return Fail(path, "cannot write PNG: index beyond palette");
  }
  std::error_code error;
  // A bare file name has no parent to make, and a directory that already exists is no error.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  if (error) {
    std::fprintf(stderr, "%s: cannot make its directory: %s\n", path.c_str(),
                 error.message().c_str());
    return false;
  }
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return Fail(path, "cannot open for writing");

  std::array<png_color, 256> palette{};
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    palette[i] = png_color{image.palette[i][0], image.palette[i][1], image.palette[i][2]};
  }
  const bool encoded =
      EncodePng(file.get(), image, palette.data(), static_cast<int>(image.palette.size()));
  // Closed by hand rather than by the deleter, because buffered data may fail to reach the disk
  // only now and the deleter would drop that result.
  const bool closed = std::fclose(file.release()) == 0;
  if (!encoded || !closed) return Fail(path, "cannot write PNG");
  return true;
}

bool WriteRgbPng(const std::filesystem::path& path, int width, int height,
                 const std::vector<std::uint8_t>& bytes, bool alpha) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  // info is null when either struct could not be made; the rows are then skipped, but the cleanup
  // below still runs.
  const bool written = info != nullptr && WriteRgbRows(png, info, out, width, height, bytes, alpha);
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even when writing failed.
  return std::fclose(out) == 0 && written;
}

std::optional<IndexedImage> ReadIndexedPng(const std::filesystem::path& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    Fail(path, "cannot open for reading");
    return std::nullopt;
  }
  IndexedImage image;
  // After any result but kOk the image may be partly filled; it is discarded here.
  switch (DecodePng(file.get(), image)) {
    case DecodeResult::kOk:
      return image;
    case DecodeResult::kBroken:
      Fail(path, "not a readable PNG");
      break;
    case DecodeResult::kNotPalette:
      Fail(path, "not a palette PNG");
      break;
    case DecodeResult::kTooLarge:
      Fail(path, "PNG too large");
      break;
  }
  return std::nullopt;
}

// The result is dropped: a failed screenshot shows only as the line on stderr.
void PngScreenshotWriter::write(const pc::VgaSurface& surface, const std::filesystem::path& path) {
  WriteIndexedPng(path, CaptureScreen(surface));
}

}  // namespace host
