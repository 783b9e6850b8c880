// The virtual dot-matrix printer on a 25-page score: reading the byte
// stream, and reading it and writing the PDF.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/printer/printer_pdf.h"
#include "host/video/png_io.h"
#include "peripherals/printer/escp_interpreter.h"
#include "support/score_stream.h"

namespace {

// Two real score pages, as the main screen shows them, in turn.
std::vector<std::uint8_t> ScoreOf25Pages() {
  std::vector<testing_support::ScreenPixels> screens;
  for (const char* name : {"rainsong_page1.png", "rainsong_page2.png"}) {
    const auto image = host::ReadIndexedPng(std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "tests" /
                                            "golden" / name);
    // An empty result stands for an unreadable image; both benchmarks test for it and skip.
    if (!image) return {};
    screens.push_back(image->indices);
  }
  std::vector<testing_support::ScreenPixels> pages;
  // Even indexes take the first screen and odd ones the second: 13 copies of one and 12 of the
  // other.
  for (int page = 0; page < 25; ++page) pages.push_back(screens[page % 2]);
  return testing_support::ScoreStream(pages);
}

void BM_InterpretScore25Pages(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = ScoreOf25Pages();
  if (stream.empty()) return state.SkipWithError("the golden score pages cannot be read");
  std::size_t dots = 0;
  for (auto _ : state) {
    // A new interpreter for each pass, so no printer state carries over and every pass reads the
    // stream from the same start.
    peripherals::EscpInterpreter printer({});
    for (const std::uint8_t byte : stream) printer.feed(byte);
    // Reset in each pass, so the counter gives the dots of one score however many iterations run.
    dots = 0;
    for (const peripherals::Sheet& sheet : printer.take_ejected()) dots += sheet.dots.size();
    benchmark::DoNotOptimize(dots);
  }
  state.counters["dots"] = static_cast<double>(dots);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_InterpretScore25Pages)->Unit(benchmark::kMillisecond);

void BM_PdfPrinterScore25Pages(benchmark::State& state) {
  const std::vector<std::uint8_t> stream = ScoreOf25Pages();
  if (stream.empty()) return state.SkipWithError("the golden score pages cannot be read");
  // The process id in the name keeps two benchmark processes running at once out of each other's
  // directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("kivoplay_bench_printer_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path pdf = dir / "score.pdf";
  for (auto _ : state) {
    host::WriteFailures failures;
    auto printer = host::OpenPdfPrinter(pdf, {}, failures);
    pc::Cycles t = 0;
    // The time moves on before each call: the first byte is printed at cycle 8, the second at 16.
    // It starts again from 0 with each new printer.
    for (const std::uint8_t byte : stream) printer->print(t += 8, byte);
    // Closing is inside the timed loop, so its cost counts, and it comes before the file's size is
    // taken below.
    printer->close();
  }
  state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(pdf));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
  // Must follow the file_size call, which needs the last pass's PDF still in place.
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PdfPrinterScore25Pages)->Unit(benchmark::kMillisecond);

}  // namespace
