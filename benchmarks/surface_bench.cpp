// Speed of the surface operations the score and the panels lean on.

#include <benchmark/benchmark.h>

#include <vector>

#include "display/gfx_surface.h"
#include "pc/machine.h"

namespace {

// The machine member is complete before the constructor body runs, so the video mode is set on a
// live machine. Each benchmark makes its own and starts from a new screen.
struct Mode18 {
  Mode18() : machine(pc::MachineConfig{}, pc::MachineHost{}) { GfxSetVideoMode(18); }
  pc::Machine machine;
};

void BM_ClearScreen(benchmark::State& state) {
  Mode18 pc;
  for (auto _ : state) {
    GfxClearScreen(kGfxClearScreen);
    benchmark::DoNotOptimize(pc.machine.vga().pixels());
  }
}
BENCHMARK(BM_ClearScreen);

void BM_FilledEllipse(benchmark::State& state) {
  Mode18 pc;
  GfxSetColor(15);
  for (auto _ : state) {
    GfxEllipse(kGfxFill, 120, 40, 520, 440);
    benchmark::DoNotOptimize(pc.machine.vga().pixels());
  }
}
BENCHMARK(BM_FilledEllipse);

void BM_FloodFillLargeArea(benchmark::State& state) {
  Mode18 pc;
  GfxSetColor(15);
  // This outline in colour 15 bounds the fill, and the fill's start point (320, 240) is its
  // centre.
  GfxEllipse(kGfxOutline, 20, 20, 620, 460);
  std::int16_t colour = 1;
  for (auto _ : state) {
    // A fill colour other than the boundary, so every pass fills it all.
    GfxSetColor(colour);
    GfxFloodFill(320, 240, 15);
    // Steps through 1 to 14 and back to 1, so each fill also differs from the one before.
    colour = static_cast<std::int16_t>(colour % 14 + 1);
  }
}
BENCHMARK(BM_FloodFillLargeArea);

void BM_GetAndPutImage165x296(benchmark::State& state) {
  Mode18 pc;
  GfxSetColor(12);
  GfxEllipse(kGfxFill, 50, 50, 250, 400);
  // Both corners are included: 214 - 50 + 1 = 165 wide and 355 - 60 + 1 = 296 high.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(GfxImageSize(50, 60, 214, 355)));
  for (auto _ : state) {
    GfxGetImage(50, 60, 214, 355, image.data());
    // The copy covers columns 301 to 465, clear of the source, so every pass reads the same image.
    GfxPutImage(301, 101, image.data(), kGfxPutOr);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_GetAndPutImage165x296);

}  // namespace
