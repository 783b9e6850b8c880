#pragma once
// A virtual PC for song tests: drive C: is a fresh directory of the test's
// own (the current one), D: the build directory with the fonts; the screen in
// the 640 x 480 mode with the glyph cache built and font 2 selected.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/menu_pointer.h"
#include "display/scaled.h"
#include "kv1/writer.h"
#include "pc/machine.h"
#include "pc/services/far_heap.h"
#include "shell/features_menu.h"
#include "shell/shell_reset.h"
#include "song/name_list.h"
#include "song/song_model.h"
#include "support/screen_fixture.h"

namespace song_testing {

using testing_support::CapturedStdout;
using testing_support::LitIn;
using testing_support::Screen;

// An element placed on a page; the other words are 0.
inline SongElement ElementAt(int page, int staff, int x, int y, int glyph) {
  SongElement e;
  e.page = static_cast<std::int16_t>(page);
  e.staff = static_cast<std::int16_t>(staff);
  e.x = static_cast<std::int16_t>(x);
  e.y = static_cast<std::int16_t>(y);
  e.glyph = static_cast<std::int16_t>(glyph);
  return e;
}

// The screen as the program has it after start-up: mode 18 at scale 1, the
// glyph cache built, font 2 of the build's font file (drive D:) selected.
inline void PrepareProgramScreen() {
  GfxSetVideoMode(kGfxMode640x480x16);
  ScaleX = 1.0f;
  ScaleY = 1.0f;
  GfxClearScreen(kGfxClearScreen);
  GfxSetColor(15);
  DrawGlyphSheet();
  EXPECT_EQ(BuildGlyphImages(), 0);
  GfxClearScreen(kGfxClearScreen);
  EXPECT_GE(GfxRegisterFonts("D:\\TESSARY.FON"), 4);
  EXPECT_GE(GfxSetFont("n2"), 0);
  GfxSetTextVector(1, 0);
}

inline std::filesystem::path FreshDirectory() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("kivoplay_song_") + info->test_suite_name() + "_" + info->name() +
                     "_" + std::to_string(::getpid());
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

struct SongTestOptions {
  std::optional<std::uint64_t> far_heap_bytes;
  bool screen = true;
  std::optional<std::filesystem::path> drive_c;  // default: a fresh directory
};

// No screen: model and file tests.
inline SongTestOptions Headless(std::optional<std::uint64_t> far_heap_bytes = std::nullopt) {
  SongTestOptions options;
  options.far_heap_bytes = far_heap_bytes;
  options.screen = false;
  return options;
}

class SongTest : public ::testing::Test {
 protected:
  explicit SongTest(SongTestOptions options = {})
      : dir_(options.drive_c ? *options.drive_c : FreshDirectory()),
        owns_dir_(!options.drive_c),
        machine_(Config(dir_, options.far_heap_bytes), Host()) {
    CapturedStdout().clear();
    ResetProgram();
    if (options.screen) {
      PrepareProgramScreen();
    }
  }
  ~SongTest() override {
    SongClear();
    NameListFree(NameHead);
    FreeGlyphImages();
    if (SongScratch != nullptr) pc::FarFree(SongScratch);
    SongScratch = nullptr;
    if (owns_dir_) std::filesystem::remove_all(dir_);
  }

  pc::Machine& m() { return machine_; }
  testing_support::ScriptedKeys& keys() { return keys_; }
  const std::filesystem::path& dir() const { return dir_; }

  void write_song(const std::string& name, const kv1::Song& song) {
    kv1::WriteBytes(dir_ / name, kv1::SongFileBytes(song));
  }
  void write_bytes(const std::string& name, const kv1::Bytes& bytes) {
    kv1::WriteBytes(dir_ / name, bytes);
  }

  Screen screen() const { return testing_support::ScreenOf(machine_); }
  std::uint8_t pixel(int x, int y) const { return machine_.vga().pixel(x, y); }
  int lit_in(int x1, int y1, int x2, int y2) const { return LitIn(screen(), x1, y1, x2, y2); }

 private:
  static pc::MachineConfig Config(const std::filesystem::path& dir,
                                  std::optional<std::uint64_t> far_heap_bytes) {
    pc::MachineConfig cfg;
    cfg.far_heap_bytes = far_heap_bytes;
    cfg.drives[2] = dir;
    cfg.drives[3] = std::filesystem::path(KIVOPLAY_BUILD_DIR);
    cfg.start_directory = dir;
    return cfg;
  }
  pc::MachineHost Host() {
    pc::MachineHost host;
    host.inputs = {&keys_};
    host.write_stdout = &testing_support::CaptureStdout;
    return host;
  }

  std::filesystem::path dir_;
  bool owns_dir_ = true;
  testing_support::ScriptedKeys keys_;
  pc::Machine machine_;
};

}  // namespace song_testing
