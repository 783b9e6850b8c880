// FEATURES > DM PRINT through the real program with LPT1 on a raw ESC/P
// file. The stream a 9-pin printer should get is built here from the
// screenshots of the song's pages, as the main screen shows them, and
// compared byte for byte with the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "kv1/writer.h"
#include "support/program_run.h"
#include "support/trace_capture.h"

namespace {

using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Screen = std::vector<std::uint8_t>;

constexpr const char* kOpenFirstSong =
    "key space\nwait 2\nkey space\nwait 1\nkey alt-f enter enter\nwait 1\n";
constexpr const char* kDmPrint = "key alt-f down down down down down enter\n";
// Printing costs emulated time only through the BIOS calls, some 41 ticks a
// page: 25 pages are done well within this.
constexpr const char* kWaitForPrintout = "wait 2500\n";

constexpr int kBandBytes = 4 + 178 + 4 + 640 + 5;

// One element on each staff of a page, at a height of the page's own.
kv1::Song SongWithNotesOn(const std::vector<int>& pages) {
  kv1::Song song;
  for (const int page : pages) {
    for (int staff = 1; staff <= 3; ++staff) {
      kv1::Record r =
          kv1::RecordAt(page, staff, 120 + 15 * page, 45 + 140 * (staff - 1) + page, 53);
      r.pitch = 30;
      r.ticks = 20;
      song.records.push_back(r);
    }
  }
  return song;
}

// What the printer gets for a song: the set-up string, then for each page
// its half-sheet start and its bands (0 to 53 for page 1, 4 to 53 for the
// others), a form feed after each even page, and one at the end. When
// Escape stopped it, the last page has only bands_of_last bands and no form
// feed of its own.
Bytes ExpectedStream(const std::vector<Screen>& pages, std::optional<int> bands_of_last = {}) {
  Bytes out = {0x00, 0x1B, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00,
               0xD8, 0x00, 0x1B, 0x33, 0x01, 0x1B, 0x6E, 0x02};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const int page = static_cast<int>(i) + 1;
    const bool last = i + 1 == pages.size();
    if (page % 2 == 1) {
      out.insert(out.end(), {0x1B, 0x33, 0xD6, 0x0D, 0x0A, 0x0D, 0x0A});
    } else {
      out.insert(out.end(), {0x1B, 0x33, 0x2C, 0x0D, 0x0A});
    }
    const int first = page == 1 ? 0 : 4;
    const int end = last && bands_of_last ? first + *bands_of_last : 54;
    for (int band = first; band < end; ++band) {
      out.insert(out.end(), {0x1B, 0x4C, 0xB2, 0x00});
      out.insert(out.end(), 178, 0x00);
      out.insert(out.end(), {0x1B, 0x4C, 0x80, 0x02});
      for (int x = 0; x < 640; ++x) {
        std::uint8_t column = 0;
        for (int row = 0; row < 8; ++row) {
          if (pages[i][(band * 8 + 1 + row) * 640 + x] != 0) column |= 0x80 >> row;
        }
        out.push_back(column);
      }
      out.insert(out.end(), {0x0D, 0x1B, 0x33, 0x0E, 0x0A});
    }
    if (page % 2 == 0 && !(last && bands_of_last)) out.push_back(0x0C);
  }
  out.push_back(0x0C);
  return out;
}

// Where two streams first differ, for a readable failure.
std::string FirstDifference(const Bytes& actual, const Bytes& expected) {
  std::size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  if (i == actual.size() && i == expected.size()) return "the same";
  return "first difference at byte " + std::to_string(i) + " of " + std::to_string(actual.size()) +
         " (expected " + std::to_string(expected.size()) + ")";
}

// "pN", built by appending: GCC 12 at -O3 warns falsely on "p" + string.
std::string PageShotName(int page) {
  std::string name = "p";
  name += std::to_string(page);
  return name;
}

class DmPrintTest : public ::testing::Test {
 protected:
  void install(const kv1::Song& song) {
    binary_ = testing_support::InstallProgramCopy(dir_.path() / "prog");
    kv1::WriteBytes(dir_.path() / "prog" / "SONG.KV1", kv1::SongFileBytes(song));
  }

  // Opens the song, shoots pages 1 to pages in turn (as "pN") and goes back
  // to page 1.
  std::string shoot_pages(int pages) const {
    std::string s = kOpenFirstSong;
    for (int page = 1; page <= pages; ++page) {
      if (page > 1) s += "key pgdn\nwait 1\n";
      s += shot(PageShotName(page));
    }
    for (int page = pages; page > 1; --page) s += "key pgup\nwait 1\n";
    return s;
  }

  ProgramRun run(const std::string& script, bool with_printer = true) {
    ProgramOptions options;
    options.binary = binary_;
    options.working_directory = dir_.path();
    options.script = script + "key esc y\n";
    options.env["KIVOPLAY_TRACE"] = trace_path().string();
    if (with_printer) options.env["KIVOPLAY_LPT1"] = "escp:" + printout_path().string();
    const ProgramRun result = testing_support::RunProgram(options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result;
  }

  std::string shot(const std::string& name) const {
    return "shot " + (dir_.path() / (name + ".png")).string() + "\n";
  }
  Screen screen(const std::string& name) const {
    const auto image = host::ReadIndexedPng(dir_.path() / (name + ".png"));
    EXPECT_TRUE(image) << name;
    return image ? image->indices : Screen(640 * 480, 0);
  }
  std::vector<Screen> pages(int count) const {
    std::vector<Screen> screens;
    for (int page = 1; page <= count; ++page) screens.push_back(screen(PageShotName(page)));
    return screens;
  }
  Bytes printout() const {
    std::ifstream in(printout_path(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  Bytes traced_bytes() const {
    Bytes bytes;
    for (const auto& line : testing_support::ReadTrace(trace_path())) {
      if (line.kind == "lpt") bytes.push_back(static_cast<std::uint8_t>(line.a));
    }
    return bytes;
  }
  void expect_printout(const Bytes& expected) const {
    const Bytes actual = printout();
    EXPECT_TRUE(actual == expected) << FirstDifference(actual, expected);
  }

  std::filesystem::path printout_path() const { return dir_.path() / "out.prn"; }
  std::filesystem::path trace_path() const { return dir_.path() / "trace.txt"; }

  TempDir dir_;
  std::filesystem::path binary_;
};

TEST_F(DmPrintTest, OnePageSongIsTheTopHalfOfOneSheetAndEachPrintoutOfTheRunIsAddedToTheFile) {
  install(SongWithNotesOn({1}));
  std::ofstream(printout_path()) << "paper of an earlier run";
  run(shoot_pages(1) + kDmPrint + kWaitForPrintout + shot("after") + kDmPrint + kWaitForPrintout);
  const Bytes once = ExpectedStream(pages(1));
  Bytes twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  expect_printout(twice);
  EXPECT_TRUE(traced_bytes() == twice) << "the BIOS was handed other bytes than the file got";
  EXPECT_TRUE(screen("after") == screen("p1")) << "the screen is left showing page 1";
}

TEST_F(DmPrintTest, TwoPageSongFillsOneSheetAndEjectsAnEmptyOne) {
  install(SongWithNotesOn({1, 2}));
  run(shoot_pages(2) + kDmPrint + kWaitForPrintout + shot("after"));
  const Bytes expected = ExpectedStream(pages(2));
  expect_printout(expected);
  ASSERT_GE(expected.size(), 2u);
  EXPECT_EQ(expected[expected.size() - 2], 0x0C);
  EXPECT_TRUE(screen("after") == screen("p2"));
}

TEST_F(DmPrintTest, KeysWaitingBeforeItStartsAreThrownAway) {
  install(SongWithNotesOn({1, 2}));
  run(shoot_pages(2) + "key alt-f down down down down down enter esc x esc\n" + kWaitForPrintout);
  expect_printout(ExpectedStream(pages(2)));
}

TEST_F(DmPrintTest, NotesOnPage25PrintEveryPageOnceAndStopThere) {
  std::vector<int> all(25);
  for (int page = 1; page <= 25; ++page) all[page - 1] = page;
  install(SongWithNotesOn(all));
  // CurrentPage stays 25: the next page is still page 25.
  run(shoot_pages(25) + kDmPrint + kWaitForPrintout + shot("after") + "key pgdn\nwait 1\n" +
      shot("next"));
  expect_printout(ExpectedStream(pages(25)));
  EXPECT_TRUE(screen("after") == screen("p25"));
  EXPECT_TRUE(screen("next") == screen("p25"));
}

TEST_F(DmPrintTest, EscapeDuringPageThreeFinishesThatBandSendsNothingMoreAndEjectsTheSheet) {
  install(SongWithNotesOn({1, 2, 3, 4}));
  // Pages 1 and 2 take some 85 ticks, page 3 the next 41.
  run(shoot_pages(4) + kDmPrint + "wait 105\nkey esc\nwait 1\n" + shot("after") +
      "key pgdn\nwait 1\n" + shot("next"));
  const Bytes actual = printout();
  const std::size_t before_page3 = ExpectedStream(pages(2)).size() - 1 + 7;
  ASSERT_GT(actual.size(), before_page3 + 1);
  const std::size_t page3_bytes = actual.size() - before_page3 - 1;
  ASSERT_EQ(page3_bytes % kBandBytes, 0u) << "a band was cut short";
  const int bands = static_cast<int>(page3_bytes / kBandBytes);
  EXPECT_GT(bands, 0);
  EXPECT_LT(bands, 50) << "Escape came after page 3";
  std::vector<Screen> screens = pages(4);
  screens.pop_back();
  expect_printout(ExpectedStream(screens, bands));
  EXPECT_TRUE(screen("after") == screen("p3")) << "the screen is left showing page 3";
  EXPECT_TRUE(screen("next") == screen("p4")) << "CurrentPage is not 3";
}

TEST_F(DmPrintTest, NoNotesOnPageOneSendsTheSetUpStringAndOneFormFeed) {
  install(SongWithNotesOn({2}));
  run(shoot_pages(2) + "key pgdn\nwait 1\n" + kDmPrint + kWaitForPrintout + shot("after") +
      "key pgdn\nwait 1\n" + shot("next"));
  expect_printout(Bytes{0x00, 0x1B, 0x5B, 0x5C, 0x04, 0x00, 0x00, 0x00, 0xD8, 0x00, 0x1B, 0x33,
                        0x01, 0x1B, 0x6E, 0x02, 0x0C});
  EXPECT_TRUE(screen("after") == screen("p2")) << "a page was drawn";
  EXPECT_TRUE(screen("next") == screen("p2")) << "CurrentPage is not 1";
}

TEST_F(DmPrintTest, WithoutAPrinterNothingIsSentNothingDrawnAndThePageStays) {
  install(SongWithNotesOn({1, 2, 3}));
  run(shoot_pages(3) + "key pgdn\nwait 1\n" + kDmPrint + kWaitForPrintout + shot("after") +
          "key pgdn\nwait 1\n" + shot("next"),
      /*with_printer=*/false);
  EXPECT_TRUE(traced_bytes().empty());
  EXPECT_TRUE(screen("after") == screen("p2")) << "something was drawn";
  EXPECT_TRUE(screen("next") == screen("p3")) << "CurrentPage changed";
}

}  // namespace
