// The cost of opening and closing the FEATURES menu, and of building the
// glyph cache from the glyph sheet.
#include <benchmark/benchmark.h>

#include "display/gfx_surface.h"
#include "display/glyph_cache.h"
#include "display/glyphs.h"
#include "display/scaled.h"
#include "pc/machine.h"
#include "shell/features_menu.h"
#include "shell/shell_reset.h"
#include "shell/startup.h"

namespace {

void NoStdout(std::string_view) {}

struct Screen {
  Screen() : machine(Config(), Host()) {
    ResetProgram();
    GfxSetVideoMode(kGfxMode640x480x16);
    ScaleX = 1.0f;
    ScaleY = 1.0f;
    BackgroundChoice = 9;
    GfxRegisterFonts("D:\\tessary.fon");
    GfxSetFont("n2");
    GfxClearScreen(kGfxClearScreen);
    GfxSetColor(15);
    DrawGlyphSheet();
  }
  ~Screen() {
    FreeGlyphImages();
    GfxUnregisterFonts();
  }
  static pc::MachineConfig Config() {
    pc::MachineConfig cfg;
    cfg.drives[3] = KIVOPLAY_BUILD_DIR;
    return cfg;
  }
  static pc::MachineHost Host() {
    pc::MachineHost host;
    host.write_stdout = &NoStdout;
    return host;
  }
  pc::Machine machine;
};

void BM_FeaturesMenuOpenAndEscape(benchmark::State& state) {
  Screen screen;
  BuildGlyphImages();
  for (auto _ : state) {
    screen.machine.press_key({27, 0x01});
    FeaturesMenu();
  }
}
BENCHMARK(BM_FeaturesMenuOpenAndEscape)->Unit(benchmark::kMicrosecond);

void BM_BuildGlyphImages(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildGlyphImages());
    state.PauseTiming();
    FreeGlyphImages();
    // The build leaves the pointer's copy beside the sheet; draw it afresh.
    GfxClearScreen(kGfxClearScreen);
    DrawGlyphSheet();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildGlyphImages)->Unit(benchmark::kMicrosecond);

}  // namespace
