// kv1's one page at a size, the thumbnail a file manager asks for: the
// page's screen as it is, or each pixel the mean of the screen's under it.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/video/png_io.h"
#include "support/kv1_tool.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunKv1;
using testing_support::SampleSong;

// Runs the kv1 program's convert command on a sample song and checks the PNG pages it writes.
// Before each fixture test the whole song is converted and its second page kept as an indexed
// image, which serves as the reference. The tests then ask for one page, with or without a size,
// and compare the result with that reference pixel by pixel or by its dimensions. Scaled pages are
// read back as plain RGB, unscaled ones as indices and palette. Other tests cover refused options,
// the help text and the manual page.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<png_byte> bytes;  // 3 a pixel
};

// An 8-bit RGB PNG, read with libpng's simplified reader.
Rgb ReadRgbPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Rgb out;
  // A file that can't be read gives a zero width and height, so the callers' size checks fail.
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "a full-colour PNG";
  // Set after the header is read and before the buffer is sized: libpng converts to this format,
  // and PNG_IMAGE_SIZE depends on it. Rows are packed without padding, so 320 x 240 takes 230400
  // bytes and pixel (x, y) starts at (y * width + x) * 3.
  image.format = PNG_FORMAT_RGB;
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr) == 0) return Rgb{};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

class Kv1PagePngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto run = RunKv1(
        {"convert", SampleSong("RAINSONG.KV1").string(), (dir_.path() / "page%d.png").string()},
        dir_.path());
    // A fatal failure here keeps the test body from running, so no test compares against an empty
    // page2_.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto page = host::ReadIndexedPng(dir_.path() / "page2.png");
    ASSERT_TRUE(page);
    page2_ = *page;
  }
  // Returns the run unchecked, so that tests of refusals can use it as well as tests that expect
  // success.
  testing_support::ProgramRun page_png(const std::string& name, std::vector<std::string> options) {
    std::vector<std::string> args = {"convert", SampleSong("RAINSONG.KV1").string(),
                                     (dir_.path() / name).string()};
    args.insert(args.end(), options.begin(), options.end());
    return RunKv1(args, dir_.path());
  }
  // Looks a screen pixel up through the palette. Rows are 640 indices long, so (3, 2) is index
  // 1283.
  std::array<std::uint8_t, 3> screen_colour(int x, int y) const {
    return page2_.palette[page2_.indices[static_cast<std::size_t>(y) * 640 + x]];
  }

  testing_support::TempDir dir_;
  host::IndexedImage page2_;
};

TEST_F(Kv1PagePngTest, OnePageAloneIsThatPageOfTheSet) {
  const auto run = page_png("second.png", {"--page", "2"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto alone = host::ReadIndexedPng(dir_.path() / "second.png");
  ASSERT_TRUE(alone);
  // Indices and palette must each match, so the same picture with its palette reordered would
  // fail.
  EXPECT_EQ(alone->indices, page2_.indices);
  EXPECT_EQ(alone->palette, page2_.palette);
}

TEST_F(Kv1PagePngTest, ASizeScalesThePageByTheMeanOfThePixelsUnderEach) {
  // Half the screen: each pixel the mean of a 2 x 2 block, rounded.
  ASSERT_EQ(page_png("half.png", {"--page", "2", "--size", "320"}).exit_code, 0);
  const Rgb half = ReadRgbPng(dir_.path() / "half.png");
  ASSERT_EQ(half.width, 320);
  ASSERT_EQ(half.height, 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sum = screen_colour(2 * x, 2 * y)[c] + screen_colour(2 * x + 1, 2 * y)[c] +
                        screen_colour(2 * x, 2 * y + 1)[c] + screen_colour(2 * x + 1, 2 * y + 1)[c];
        // Adding 2 before the division rounds halves up: a sum of 10 gives 3, a sum of 9 gives 2.
        ASSERT_EQ(half.bytes[(static_cast<std::size_t>(y) * 320 + x) * 3 + c], (sum + 2) / 4)
            << x << "," << y;
      }
    }
  }
  // Twice the screen: each pixel doubled.
  ASSERT_EQ(page_png("double.png", {"--page", "2", "--size", "1280"}).exit_code, 0);
  const Rgb twice = ReadRgbPng(dir_.path() / "double.png");
  ASSERT_EQ(twice.height, 960);
  // The odd steps land on both even and odd coordinates, so both copies of a doubled pixel get
  // sampled.
  for (int y = 0; y < 960; y += 7) {
    for (int x = 0; x < 1280; x += 5) {
      const auto colour = screen_colour(x / 2, y / 2);
      const png_byte* got = &twice.bytes[(static_cast<std::size_t>(y) * 1280 + x) * 3];
      ASSERT_TRUE(std::equal(colour.begin(), colour.end(), got)) << x << "," << y;
    }
  }
  // A thumbnail's sizes: the longer side as asked, the page's shape kept.
  for (const auto& [size, height] : {std::pair{"128", 96}, {"256", 192}, {"100", 75}}) {
    // The heights follow from a 640 x 480 screen: 100 * 480 / 640 is 75.
    ASSERT_EQ(page_png("thumb.png", {"--page", "1", "--size", size}).exit_code, 0);
    EXPECT_EQ(ReadRgbPng(dir_.path() / "thumb.png").height, height) << size;
  }
}

TEST_F(Kv1PagePngTest, APageOrSizeOutOfRangeIsRefused) {
  struct Case {
    std::vector<std::string> options;
    std::string output;
    int exit_code;
    std::string says;
  };
  // Bad options exit with 2; a page within 1 to 25 that the song lacks exits with 1.
  const Case cases[] = {
      {{"--page", "0"}, "p.png", 2, "--page needs a page from 1 to 25"},
      {{"--page", "26"}, "p.png", 2, "--page needs a page from 1 to 25"},
      {{"--page", "1", "--size", "15"}, "p.png", 2, "--size needs pixels from 16 to 4096"},
      {{"--page", "1", "--size", "4097"}, "p.png", 2, "--size needs pixels"},
      {{"--size", "256"}, "p%d.png", 2, "--size is for one page"},
      {{"--page", "1"}, "p.pdf", 2, "--page and --size are for PNG output"},
      {{}, "p.png", 2, "or give --page"},
      // The sample song has 10 pages.
      {{"--page", "11"}, "p.png", 1, "no page 11 (its pages are 1 to 10)"},
  };
  for (const Case& c : cases) {
    const auto run = page_png(c.output, c.options);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.says;
    // One newline means the refusal is a single line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_.path() / c.output)) << c.says;
  }
}

TEST(Kv1PagePng, HelpAndTheManualPageTellThePageAndSize) {
  testing_support::TempDir dir;
  const auto help = RunKv1({"--help"}, dir.path());
  std::ifstream in(fs::path(KIVOPLAY_BUILD_DIR) / "kv1.1");
  const std::string man{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(man.empty()) << "the build makes kv1.1";
  for (const char* option : {"--page", "--size"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Skips the option's two dashes and writes them as roff's escaped minus signs, so --page is
    // sought as \-\-page.
    const std::string roff = std::string("\\-\\-") + (option + 2);
    EXPECT_NE(man.find(roff), std::string::npos) << option;
  }
  if (std::system("command -v groff >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "groff is not installed";
  const auto warnings = dir.path() / "warnings.txt";
  // -ww turns on every warning and -z drops the formatted page, so the file receives only what
  // groff complains about.
  const std::string command = "groff -man -Tutf8 -ww -z " + std::string(KIVOPLAY_BUILD_DIR) +
                              "/kv1.1 2>" + warnings.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream said(warnings);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(said), {}), "");
}

}  // namespace
