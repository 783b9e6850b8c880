// Loading a large song file, drawing a full page, and opening the chooser on
// a directory of thousands of song files.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/page_render.h"
#include "display/scaled.h"
#include "pc/machine.h"
#include "shell/shell_reset.h"
#include "song/name_list.h"
#include "song/song_chooser.h"
#include "song/song_file.h"
#include "song/song_model.h"

namespace {

// Appends the low byte first: 300 goes out as 0x2C, 0x01. Bits above the sixteenth are dropped.
void Put16(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// A head record, the elements (page, staff, x, y, glyph, group), a tail and
// the lyric block.
void WriteSong(const std::filesystem::path& path, const std::vector<std::vector<int>>& elements) {
  std::vector<std::uint8_t> bytes(26, 0);
  for (const auto& e : elements) {
    // Eleven words and the two zero words below make a 26-byte record. Words 0 to 5 come from the
    // element, which must therefore hold at least six values; word 7 is 120, word 10 is 145 and
    // the rest are 0.
    for (int i = 0; i < 11; ++i) Put16(bytes, i < 6 ? e[i] : i == 7 ? 120 : i == 10 ? 145 : 0);
    Put16(bytes, 0);
    Put16(bytes, 0);
  }
  // The tail is 26 bytes like the other records, but its first word is 26 where an element has its
  // page.
  Put16(bytes, 26);
  bytes.resize(bytes.size() + 24, 0);
  for (int k = 0; k < 75; ++k) {
    const std::string line = "la la la la la la la la la la la la";
    bytes.insert(bytes.end(), line.begin(), line.end());
    // Pads each line with zeros to 80 bytes, so the lyric block is 75 * 80 = 6,000 bytes.
    bytes.resize(bytes.size() + 80 - line.size(), 0);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A virtual PC with the display, glyph images and font ready, and a directory of its own for song
// files. The song and glyph images are global, so the destructor body releases them while the
// machine still exists.
struct BenchMachine {
  explicit BenchMachine(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / ("kivoplay_bench_" + name)),
        machine(Config(dir), pc::MachineHost{}) {
    ResetProgram();
    GfxSetVideoMode(kGfxMode640x480x16);
    ScaleX = 1.0f;
    ScaleY = 1.0f;
    GfxClearScreen(kGfxClearScreen);
    GfxSetColor(15);
    DrawGlyphSheet();
    BuildGlyphImages();
    GfxRegisterFonts("D:\\TESSARY.FON");
    GfxSetFont("n2");
  }
  ~BenchMachine() {
    SongClear();
    FreeGlyphImages();
    SongScratch = nullptr;
    std::filesystem::remove_all(dir);
  }
  static pc::MachineConfig Config(const std::filesystem::path& dir) {
    // The directory name is the same in every run, so files left by an earlier one are cleared
    // first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    pc::MachineConfig cfg;
    // Index 2 is drive C and index 3 drive D, which is why the font is registered from D:. Songs
    // are loaded by bare name from the start directory.
    cfg.drives[2] = dir;
    cfg.drives[3] = std::filesystem::path(KIVOPLAY_BUILD_DIR);
    cfg.start_directory = dir;
    return cfg;
  }
  // Must stay declared before machine: members are initialised in this order, and Config reads
  // dir.
  std::filesystem::path dir;
  pc::Machine machine;
};

// 40,000 records in file order, many sharing a column.
void BM_SongLoad40000Records(benchmark::State& state) {
  BenchMachine bench("load");
  std::vector<std::vector<int>> elements;
  for (int i = 0; elements.size() < 40000; ++i) {
    // A page takes 1,800 records, 600 a staff, so 40,000 fill pages 1 to 22 and put 400 on page
    // 23.
    const int page = 1 + i / 1800 % 25;
    const int staff = 1 + i / 600 % 3;
    // Spreads 600 records over the 539 columns from 100 to 638, so some neighbours meet: records 0
    // and 1 both land on 100, record 2 on 101.
    const int x = 100 + (i % 600) * 539 / 600;
    elements.push_back({page, staff, x, 20 + 140 * (staff - 1), 53 + i % 9, 0});
  }
  WriteSong(bench.dir / "BIG.KV1", elements);
  for (auto _ : state) benchmark::DoNotOptimize(SongLoad("BIG.KV1", kSongLoadPlayMany));
  // 40,002 counts the head and tail with the elements; the lyric block is left out.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 26 * 40002);
}
BENCHMARK(BM_SongLoad40000Records)->Unit(benchmark::kMillisecond);

// Three staves of notes with ledger lines, ties and triplets.
void BM_ShowPageFull(benchmark::State& state) {
  BenchMachine bench("page");
  std::vector<std::vector<int>> elements;
  for (int staff = 1; staff <= 3; ++staff) {
    const int top = 55 + 140 * (staff - 1);
    elements.push_back({1, staff, 0, top - 18, 1, 0});
    elements.push_back({1, staff, 38, top - 15, 25, 0});
    for (int x = 104, n = 0; x <= 624; x += 20, ++n) {
      // The groups repeat every six notes as 1, 2, 0, 1, 3, 3: a pair, a single note and a set of
      // three.
      const int group = n % 6 == 0 ? 1 : n % 6 == 1 ? 2 : n % 6 >= 3 ? (n % 6 == 3 ? 1 : 3) : 0;
      elements.push_back({1, staff, x, top - 40 + 5 * (n % 9), n % 2 ? 58 : 53, group});
    }
  }
  WriteSong(bench.dir / "PAGE.KV1", elements);
  SongLoad("PAGE.KV1", kSongLoadPlayMany);
  for (auto _ : state) {
    GfxClearScreen(kGfxClearScreen);
    ShowPage(1);
  }
}
BENCHMARK(BM_ShowPageFull)->Unit(benchmark::kMicrosecond);

// OPEN on a directory of 5,000 song files, left at once with Escape.
void BM_ChooserOnFiveThousandFiles(benchmark::State& state) {
  BenchMachine bench("chooser");
  for (int i = 0; i < 5000; ++i) {
    std::string name(1, 'S');
    // 7919 shares no factor with 100,000, so the 5,000 names are all different, and they are not
    // made in sorted order: 12 gives S95028, 13 gives S2947.
    name += std::to_string(7919 * i % 100000);
    name += ".KV1";
    WriteSong(bench.dir / name, {});
  }
  for (auto _ : state) {
    // The key is queued before the chooser opens, one for each pass, since the call returns on it.
    bench.machine.press_key({27, 0x01});
    benchmark::DoNotOptimize(SongChooser(kChooserOpen));
  }
}
BENCHMARK(BM_ChooserOnFiveThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
