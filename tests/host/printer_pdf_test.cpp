#include "host/printer/printer_pdf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/pdf_tools.h"
#include "support/program_run.h"
#include "support/score_stream.h"

namespace {

using testing_support::kScreenHeight;
using testing_support::kScreenWidth;
using testing_support::PdfPageCount;
using testing_support::ScreenPixels;
using testing_support::TempDir;

constexpr pc::Cycles kSecond = pc::kPitInputHz;

// Colour indices 0 to 15, about a third of them not 0, on every row: rows
// the printer must leave out are full of pixels too.
ScreenPixels RandomScreen(unsigned seed) {
  std::mt19937 random(seed);
  ScreenPixels screen(static_cast<std::size_t>(kScreenWidth * kScreenHeight));
  for (auto& pixel : screen)
    pixel = random() % 3 == 0 ? static_cast<std::uint8_t>(random() % 16) : 0;
  return screen;
}

// Hands the bytes to the printer as the BIOS does, a few microseconds apart.
pc::Cycles Print(pc::PrinterPort& printer, const std::vector<std::uint8_t>& bytes, pc::Cycles t) {
  for (const std::uint8_t byte : bytes) {
    EXPECT_EQ(printer.print(t, byte), 0x90);
    t += 8;
  }
  return t;
}

// Lets time pass with the machine's BIOS ticks.
pc::Cycles Idle(pc::PrinterPort& printer, pc::Cycles from, pc::Cycles duration) {
  for (pc::Cycles t = from; t <= from + duration; t += 65536) printer.idle(t);
  return from + duration;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(PdfPrinter, EveryPixelOfBothPagesIsADotAtItsPlaceOnTheFirstSheet) {
  TempDir dir;
  const auto pdf = dir.path() / "score.pdf";
  const std::vector<ScreenPixels> pages = {RandomScreen(1), RandomScreen(2)};
  host::WriteFailures failures;
  {
    auto printer = host::OpenPdfPrinter(pdf, {}, failures);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->status(0), 0x90);
    Print(*printer, testing_support::ScoreStream(pages), 0);
    printer->close();
  }
  const auto info = testing_support::PdfInfo(pdf);
  ASSERT_TRUE(info) << "pdfinfo cannot read " << pdf;
  EXPECT_NE(info->find("612 x 792 pts (letter)"), std::string::npos) << *info;
  // Two pages fill the first sheet; the closing form feed ejects a blank one.
  ASSERT_EQ(PdfPageCount(pdf), 2);

  // At 720 dpi a dot is 8.5 pixels wide, 6 apart across and 5.8 down: the
  // middle of a place without a dot lies clear of its neighbours.
  constexpr int kDpi = 720;
  const auto pixel_of = [](double inches) { return static_cast<int>(std::floor(inches * kDpi)); };
  const int left = pixel_of(178.0 / 120) - 12;
  const int top = pixel_of(428.0 / 216) - 12;
  const int bottom = pixel_of((428.0 + 54 * 14 + 44 + 50 * 14) / 216) + 12;
  const auto sheet =
      testing_support::RenderPdfPage(pdf, 1, kDpi, left, top, 640 * 6 + 24, bottom - top);
  ASSERT_TRUE(sheet) << "pdftoppm cannot render " << pdf;

  struct Half {
    int page;
    int first_band;
    double top_216ths;  // where the half's first band is struck
  };
  const Half halves[] = {{1, 0, 428.0}, {2, 4, 428.0 + 54 * 14 + 44}};
  for (const Half& half : halves) {
    const ScreenPixels& screen = pages[static_cast<std::size_t>(half.page - 1)];
    int wrong = 0;
    for (int band = half.first_band; band < testing_support::kPrintedBands; ++band) {
      for (int pin = 0; pin < 8; ++pin) {
        const int row = 8 * band + 1 + pin;
        const double y = (half.top_216ths + 14 * (band - half.first_band) + 1.75 * pin) / 216;
        for (int column = 0; column < kScreenWidth; ++column) {
          const double x = (178.0 + column) / 120;
          const bool inked = sheet->at(pixel_of(x) - left, pixel_of(y) - top) < 128;
          const bool expected = screen[static_cast<std::size_t>(row * kScreenWidth + column)] != 0;
          if (inked != expected && ++wrong <= 5) {
            ADD_FAILURE() << "page " << half.page << " row " << row << " column " << column
                          << (expected ? ": no dot" : ": a dot where the screen had none");
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "page " << half.page;
  }
  // Row 0 of page 1, above the first band, is never printed.
  for (int x = 0; x < sheet->width; ++x) ASSERT_GT(sheet->at(x, 2), 200) << x;

  const auto blank = testing_support::RenderPdfPage(pdf, 2, 30);
  ASSERT_TRUE(blank);
  for (const std::uint8_t pixel : blank->pixels) ASSERT_EQ(pixel, 255);
}

TEST(PdfPrinter, EachJobAddsItsSheetsAndLeavesACompleteFile) {
  TempDir dir;
  const auto pdf = dir.path() / "score.pdf";
  std::ofstream(pdf) << "an earlier run's file";
  host::WriteFailures failures;
  auto printer = host::OpenPdfPrinter(
      pdf, {peripherals::PaperSize::kA4, peripherals::PinPitch::kInch72}, failures);
  ASSERT_NE(printer, nullptr);
  const ScreenPixels page = RandomScreen(3);

  // One page: one sheet, written once the form feed has been left alone.
  pc::Cycles t = Print(*printer, testing_support::ScoreStream({page}), kSecond);
  t = Idle(*printer, t, kSecond);
  EXPECT_EQ(ReadFile(pdf), "an earlier run's file");
  t = Idle(*printer, t, 2 * kSecond);
  EXPECT_EQ(PdfPageCount(pdf), 1);
  const auto info = testing_support::PdfInfo(pdf);
  ASSERT_TRUE(info);
  EXPECT_NE(info->find("(A4)"), std::string::npos) << *info;

  // Three pages: two more sheets. The pause while a job draws its next page
  // after a form feed is shorter than the pause that ends it.
  std::vector<std::uint8_t> job = testing_support::ScoreSetUp();
  testing_support::AppendScorePage(job, page, 1);
  testing_support::AppendScorePage(job, page, 2);
  t = Print(*printer, job, t);
  t = Idle(*printer, t, kSecond);
  job.clear();
  testing_support::AppendScorePage(job, page, 3);
  job.push_back(0x0C);
  t = Print(*printer, job, t);
  EXPECT_EQ(PdfPageCount(pdf), 1);
  t = Idle(*printer, t, 3 * kSecond);
  EXPECT_EQ(PdfPageCount(pdf), 3);

  // A job cut short by the end of the run keeps its half-printed sheet.
  job = testing_support::ScoreSetUp();
  testing_support::AppendScorePage(job, page, 1);
  Print(*printer, job, t);
  printer->close();
  EXPECT_EQ(PdfPageCount(pdf), 4);
  printer.reset();
  EXPECT_EQ(PdfPageCount(pdf), 4);
  // Nothing but the file is left in its directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(PdfPrinter, AFileThatCannotBeWrittenWarnsOnceAndLosesNoSheet) {
  TempDir dir;
  const auto out = dir.path() / "out";
  std::filesystem::create_directory(out);
  const auto pdf = out / "score.pdf";
  host::WriteFailures failures;
  auto printer = host::OpenPdfPrinter(pdf, {}, failures);
  ASSERT_NE(printer, nullptr);
  std::filesystem::remove(out);
  const ScreenPixels page = RandomScreen(4);

  testing::internal::CaptureStderr();
  pc::Cycles t = Print(*printer, testing_support::ScoreStream({page}), 0);
  t = Idle(*printer, t, 3 * kSecond);
  t = Print(*printer, testing_support::ScoreStream({page}), t);
  t = Idle(*printer, t, 3 * kSecond);
  const std::string warnings = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  EXPECT_NE(warnings.find(pdf.string()), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("; nothing was written\n"), std::string::npos) << warnings;

  std::filesystem::create_directory(out);
  t = Print(*printer, testing_support::ScoreStream({page}), t);
  Idle(*printer, t, 3 * kSecond);
  EXPECT_EQ(PdfPageCount(pdf), 3);
  // Written at last, but the run still tells that a write failed.
  EXPECT_TRUE(failures.any());
}

TEST(PdfPrinter, APathThatCannotBeAFileOpensNoPrinter) {
  TempDir dir;
  host::WriteFailures failures;
  for (const auto& path : {dir.path(), dir.path() / "missing" / "score.pdf"}) {
    EXPECT_EQ(host::OpenPdfPrinter(path, {}, failures), nullptr) << path;
  }
  EXPECT_NE(host::OpenPdfPrinter(dir.path() / "score.pdf", {}, failures), nullptr);
}

// A run killed while it renamed leaves its temporary; the next run that
// prints to the same file takes away those whose process is gone.
TEST(PdfPrinter, OpeningRemovesTheTemporariesOfRunsThatAreGone) {
  TempDir dir;
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child);
  const std::string alive = std::to_string(::getppid());
  const auto make = [&dir](const std::string& name) {
    std::ofstream(dir.path() / name) << "half a document";
  };
  const std::vector<std::string> kept = {".score.pdf.kivoplay-" + alive,
                                         ".other.pdf.kivoplay-" + gone,
                                         ".score.pdf.kivoplay-" + gone + "x", "score.pdf"};
  for (const auto& name : kept) make(name);
  make(".score.pdf.kivoplay-" + gone);

  host::WriteFailures failures;
  ASSERT_NE(host::OpenPdfPrinter(dir.path() / "score.pdf", {}, failures), nullptr);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

}  // namespace
