/*
 * Indexed images are written as PNG files and read back with the same library, so that pixels,
 * palette and failures can be compared with what went in. One test goes through a drawn VgaSurface
 * and the screenshot writer, one looks at raw header bytes, and one offers images, paths and files
 * that must be turned down by a false or empty result. They share only the fixture's directory
 * path, which the writers themselves have to create.
 */
#include "host/video/png_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "pc/devices/vga_surface.h"

namespace {

namespace fs = std::filesystem;

class PngIo : public ::testing::Test {
 protected:
  // The process id and test name keep tests that run side by side apart. Removal clears what an
  // earlier process with the same id may have left; the directory is not made here.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kivoplay_png_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(PngIo, ScreenshotRoundTripsIndicesAndTheColoursAsShown) {
  pc::VgaSurface surface;
  for (int x = 0; x < pc::kScreenWidth; ++x)
    surface.set_pixel(x, 10, static_cast<std::uint8_t>(x % 16));
  // The last column and the last row show up a wrong row length or a picture cut short.
  surface.set_pixel(639, 479, 15);
  surface.set_pixel(0, 479, 4);
  // Each six-bit level is expected back widened to eight bits, red first: 42 gives 42 * 4 + 42 /
  // 16 = 170, which is 0xAA, 21 gives 0x55 and 3 gives 0x0C.
  surface.set_background_bgr(0x002A1503);  // blue 42, green 21, red 3

  // Missing directories on the way are made.
  const fs::path path = dir_ / "a" / "b" / "shot.png";
  host::PngScreenshotWriter writer;
  writer.write(surface, path);

  const auto image = host::ReadIndexedPng(path);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 640);
  EXPECT_EQ(image->height, 480);
  // The size must hold first, since the comparison reads as many surface pixels as the image has
  // indices.
  ASSERT_EQ(image->indices.size(), 640u * 480u);
  EXPECT_TRUE(std::equal(image->indices.begin(), image->indices.end(), surface.pixels()));
  ASSERT_EQ(image->palette.size(), 16u);
  const auto shown = surface.palette();
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(image->palette[i], (std::array<std::uint8_t, 3>{shown[i].r, shown[i].g, shown[i].b}))
        << i;
  }
  // Index 0 is the background colour, not black.
  EXPECT_EQ(image->palette[0], (std::array<std::uint8_t, 3>{0x0C, 0x55, 0xAA}));
  EXPECT_EQ(image->palette[15], (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
}

TEST_F(PngIo, WritesEightBitPalettePng) {
  host::IndexedImage image;
  image.width = 3;
  image.height = 2;
  image.indices = {0, 1, 2, 2, 1, 0};
  image.palette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  const fs::path path = dir_ / "small.png";
  ASSERT_TRUE(host::WriteIndexedPng(path, image));

  std::ifstream in(path, std::ios::binary);
  // The 8-byte signature, the chunk's length and type (4 each) and width and height (4 each) take
  // 24 bytes, so bit depth is byte 24.
  std::array<unsigned char, 26> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  EXPECT_EQ(head[24], 8);  // bit depth
  EXPECT_EQ(head[25], 3);  // colour type: palette

  const auto back = host::ReadIndexedPng(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->indices, image.indices);
  EXPECT_EQ(back->palette, image.palette);
}

TEST_F(PngIo, BadImagesAndFilesAreReportedNotFatal) {
  host::IndexedImage image;
  image.width = 2;
  image.height = 1;
  image.indices = {0, 3};
  image.palette = {{0, 0, 0}, {1, 1, 1}};
  EXPECT_FALSE(host::WriteIndexedPng(dir_ / "beyond.png", image));  // index 3 has no colour
  image.indices = {0};
  EXPECT_FALSE(host::WriteIndexedPng(dir_ / "short.png", image));
  // The indices fit the size again, which leaves the empty palette as the only reason to refuse.
  image.indices = {0, 1};
  image.palette.clear();
  EXPECT_FALSE(host::WriteIndexedPng(dir_ / "nopalette.png", image));

  // A directory cannot be made where a file stands.
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  pc::VgaSurface surface;
  host::PngScreenshotWriter().write(surface, dir_ / "file" / "shot.png");
  EXPECT_FALSE(fs::exists(dir_ / "file" / "shot.png"));

  EXPECT_FALSE(host::ReadIndexedPng(dir_ / "missing.png").has_value());
  // The signature is right and only what follows is not, so a check of the first eight bytes alone
  // would accept this file.
  std::ofstream(dir_ / "junk.png") << "\x89PNG\r\n\x1a\n not really";
  EXPECT_FALSE(host::ReadIndexedPng(dir_ / "junk.png").has_value());
  // A truncated file fails inside libpng, which must come back cleanly.
  image.palette = {{0, 0, 0}, {1, 1, 1}};
  ASSERT_TRUE(host::WriteIndexedPng(dir_ / "whole.png", image));
  const auto size = fs::file_size(dir_ / "whole.png");
  fs::copy_file(dir_ / "whole.png", dir_ / "cut.png");
  // The closing IEND chunk is 12 bytes long, so losing 20 also damages the chunk before it.
  fs::resize_file(dir_ / "cut.png", size - 20);
  EXPECT_FALSE(host::ReadIndexedPng(dir_ / "cut.png").has_value());
}

}  // namespace
