// kv1 convert and kv1 info of an ABC file of many tunes: a song a tune
// named by its X:, one tune taken by --tune, the refused ones named with
// their X:, line and column while the others are written; a tune longer
// than the player's pages as a numbered run of songs; and the warning for a
// name the player's file chooser shows by an alias.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kv1/symbols.h"
#include "pc/dos_names.h"
#include "support/kv1_tool.h"
#include "support/program_run.h"

namespace {

using testing_support::ProgramRun;
using testing_support::ReadSongFile;
using testing_support::RunKv1;
using testing_support::Tune;

// Runs the kv1 tool on small ABC books, most of them built from one fixture tune, and checks its
// exit code, its two output streams and the song files it leaves. The fixture's constructor writes
// a book of seven tunes into a temporary folder and keeps the lines where two of them must be
// refused, so the tests can demand exact places in the messages. Songs are compared as raw bytes,
// or read back as records when pages and notes are counted. Exit code 1 goes with a refused tune
// or input, 2 with a faulty command line.
std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fixture tune under another X: number, its comment line left out; a
// broken copy has a note out of range at column 4 of its first line of music.
std::string CopyOfConstructs(long long x, bool broken) {
  std::string text;
  for (const std::string& line : LinesOf(Bytes(Tune("constructs.abc")))) {
    if (line.rfind('%', 0) == 0) continue;
    if (line.rfind("X:", 0) == 0) {
      text += "X:" + std::to_string(x) + "\n";
    } else if (broken && line.rfind("F2 A2 c2", 0) == 0) {
      // The matched prefix is 8 characters, so substr(8) keeps the rest of the line. In the new
      // text F, 2 and the space fill columns 1 to 3, which puts the bad A at column 4, the column
      // the tests expect.
      text += "F2 A,,,,2 c2" + line.substr(8) + "\n";
    } else {
      text += line + "\n";
    }
  }
  return text;
}

// A set drops repeats and sorts, so its size is the number of pages used, and begin and rbegin
// give the lowest and highest page.
std::set<int> PagesOf(const testing_support::SongFile& song) {
  std::set<int> pages;
  for (const kv1::Record& r : song.records) pages.insert(r.page);
  return pages;
}

int NotesOf(const testing_support::SongFile& song) {
  return static_cast<int>(std::count_if(song.records.begin(), song.records.end(),
                                        [](const kv1::Record& r) { return kv1::IsNote(r.glyph); }));
}

// Three bars a staff, so 225 bars fill the 25 pages; six notes a bar.
std::string LongTune(long long x, int bars) {
  std::string text = "X:" + std::to_string(x) + "\nT:Long\nM:4/4\nL:1/8\nQ:1/4=132\nK:D\n";
  for (int bar = 1; bar <= bars; ++bar) {
    text += "d2 cB A2 FA | ";
    if (bar % 3 == 0) text += "\nw: la la la la la la\n";
  }
  // When bars is a multiple of 3 this adds a blank line; otherwise it ends the last line of music,
  // which then has no words under it.
  return text + "\n";
}

class Kv1TuneBookTest : public ::testing::Test {
 protected:
  Kv1TuneBookTest() {
    // A header field above the tunes shifts their lines in the file from
    // those of a tune read alone.
    std::string text = "N:a book made by the test\n\n";
    // Lines count from 1: the N: field and the blank line are 1 and 2, so the first tune starts on
    // 3.
    int line = 3;
    bool five = false;
    for (const auto& [x, broken] : kTunes) {
      // This must come before line moves on to the next tune. The first line of music is the
      // eighth of the copy, hence 7 below its first; a header line added to the fixture tune would
      // change that number.
      if (broken) broken_line_ = line + 7;  // its first line of music
      const std::string tune = CopyOfConstructs(x, broken);
      // At the first X:5 five is still false, so only the second one sets the line. Setting five
      // before this test would mark the first as well.
      if (x == 5 && five) duplicate_line_ = line;
      five = five || x == 5;
      text += tune + "\n";
      // The extra 1 is the blank line that ends each tune in the book.
      line += static_cast<int>(LinesOf(tune).size()) + 1;
    }
    // The unnamed stream is closed at the end of this statement, so the whole book is on disk
    // before a test runs the tool.
    std::ofstream(book()) << text;
  }

  ProgramRun run(const std::vector<std::string>& args) { return RunKv1(args, dir_.path()); }
  std::filesystem::path book() const { return dir_.path() / "book.abc"; }
  std::filesystem::path at(const std::string& name) const { return dir_.path() / name; }
  std::string file_place(int line, int column) const {
    return "kv1: " + book().string() + ":" + std::to_string(line) + ":" + std::to_string(column) +
           ": ";
  }

  struct BookEntry {
    long long x;
    bool broken;
  };
  // X:5 twice: the second would overwrite the first's song.
  static constexpr BookEntry kTunes[] = {{3, false},  {5, false}, {8, false}, {9, true},
                                         {13, false}, {5, false}, {21, false}};
  // Both are line numbers in the book, not in the tune, and stay 0 only if kTunes holds no such
  // entry.
  int broken_line_ = 0;
  int duplicate_line_ = 0;

 private:
  testing_support::TempDir dir_;
};

TEST_F(Kv1TuneBookTest, EachTuneBecomesTheSongOfItsXAndTheRefusedAreNamed) {
  // This is the reference for the byte comparisons below. It comes from the fixture file itself,
  // with its own X: and comment line, so equal bytes also show that neither leaves a trace in the
  // song.
  const auto alone = run({"convert", Tune("constructs.abc").string(), at("ALONE.KV1").string()});
  ASSERT_EQ(alone.exit_code, 0) << alone.err;

  const auto all = run({"convert", book().string(), at("T%d.KV1").string()});
  EXPECT_EQ(all.exit_code, 1);
  const std::vector<std::string> errors = LinesOf(all.err);
  // Two lines for seven tunes, in book order: the broken X:9 stands before the second X:5. An
  // assertion that stops the test is needed here, since errors[0] and errors[1] are read next.
  ASSERT_EQ(errors.size(), 2u) << all.err;
  const std::string broken_place = file_place(broken_line_, 4) + "X:9: ";
  ASSERT_EQ(errors[0].rfind(broken_place, 0), 0u) << errors[0];
  // The place once, then the reason.
  EXPECT_EQ(errors[0].find(":4: ", broken_place.size()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("range"), std::string::npos) << errors[0];
  EXPECT_EQ(errors[1].rfind(file_place(duplicate_line_, 1) + "X:5: ", 0), 0u) << errors[1];
  EXPECT_NE(errors[1].find("overwrite"), std::string::npos) << errors[1];
  // Every other tune written, as the same tune converted alone.
  for (const char* name : {"T3.KV1", "T5.KV1", "T8.KV1", "T13.KV1", "T21.KV1"}) {
    ASSERT_TRUE(std::filesystem::exists(at(name))) << name;
    EXPECT_EQ(Bytes(at(name)), Bytes(at("ALONE.KV1"))) << name;
    EXPECT_NE(all.out.find(at(name).string() + ": \"Constructs\", 1 page, 30 notes"),
              std::string::npos)
        << all.out;
  }
  EXPECT_FALSE(std::filesystem::exists(at("T9.KV1")));

  // Taking one tune keeps the faults of the others out of it: the same book that gave exit code 1
  // now gives 0 and an empty error stream.
  const auto one = run({"convert", book().string(), at("ONE.KV1").string(), "--tune", "13"});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err, "");
  EXPECT_EQ(Bytes(at("ONE.KV1")), Bytes(at("T13.KV1")));

  const auto broken = run({"convert", book().string(), at("NINE.KV1").string(), "--tune", "9"});
  EXPECT_EQ(broken.exit_code, 1);
  // The message is the same as in the run over the whole book, so its line still counts from the
  // top of the book and not of the tune.
  EXPECT_EQ(LinesOf(broken.err), std::vector<std::string>{errors[0]});
  EXPECT_FALSE(std::filesystem::exists(at("NINE.KV1")));

  const auto missing = run({"convert", book().string(), at("FOUR.KV1").string(), "--tune", "4"});
  EXPECT_EQ(missing.exit_code, 1);
  // The list names the first five tunes in book order and counts the rest. The second X:5 counts
  // as a tune of its own, so 7 - 5 leaves 2 more.
  EXPECT_EQ(missing.err, "kv1: " + book().string() +
                             ": no tune X:4: it holds X:3, X:5, X:8, X:9, X:13 and 2 more\n");
  EXPECT_FALSE(std::filesystem::exists(at("FOUR.KV1")));
}

TEST_F(Kv1TuneBookTest, InfoListsEveryTune) {
  const auto info = run({"info", book().string()});
  // Listing a book succeeds even when two of its tunes cannot be converted; their faults are part
  // of the listing on standard output.
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.err, "");
  const std::vector<std::string> lines = LinesOf(info.out);
  ASSERT_EQ(lines.size(), std::size(kTunes)) << info.out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string x = "X:" + std::to_string(kTunes[i].x) + " \"Constructs\": ";
    std::string want = x + "1 page, 30 notes";
    if (kTunes[i].broken) {
      // Here the place is only line and column, without the path that convert puts before it.
      want = x + "cannot be converted: " + std::to_string(broken_line_) + ":4: a note outside";
    } else if (i == 5) {
      want = x + "cannot be converted: " + std::to_string(duplicate_line_) + ":1: ";
    }
    // Only the start is compared, as the reason's full wording is left open. substr cuts at the
    // end of a short line instead of throwing, so such a line simply fails the comparison.
    EXPECT_EQ(lines[i].substr(0, want.size()), want) << lines[i];
  }
  const auto single = run({"info", Tune("bass_in_d.abc").string()});
  EXPECT_EQ(single.exit_code, 0) << single.err;
  EXPECT_EQ(single.out, "X:7 \"Low Road\": 1 page, 6 notes\n");
}

TEST_F(Kv1TuneBookTest, ABookWithNoNameForEachSongIsACommandLineFault) {
  const auto run_ = run({"convert", book().string(), at("OUT.KV1").string()});
  // The whole command is refused before a song is written, unlike a run with %d, where the tunes
  // without a fault are still converted.
  EXPECT_EQ(run_.exit_code, 2);
  ASSERT_EQ(LinesOf(run_.err).size(), 1u) << run_.err;
  for (const char* hint : {"7 tunes", "%d", "--tune", "kv1 --help"}) {
    EXPECT_NE(run_.err.find(hint), std::string::npos) << hint << ": " << run_.err;
  }
  EXPECT_EQ(run_.out, "");
  EXPECT_FALSE(std::filesystem::exists(at("OUT.KV1")));
  // Only a regular file is read to find that out.
  std::filesystem::create_directory(at("folder.abc"));
  // The output name again has no %d, but the fault lies in the input, so the exit code is 1 and
  // not 2.
  const auto folder = run({"convert", at("folder.abc").string(), at("OUT.KV1").string()});
  EXPECT_EQ(folder.exit_code, 1);
  EXPECT_NE(folder.err.find("not a regular file"), std::string::npos) << folder.err;
}

TEST_F(Kv1TuneBookTest, ASingleTuneTakesItsXOrOneForTheNumber) {
  const auto with_x = run({"convert", Tune("bass_in_d.abc").string(), at("B%d.KV1").string()});
  EXPECT_EQ(with_x.exit_code, 0) << with_x.err;
  EXPECT_TRUE(std::filesystem::exists(at("B7.KV1")));
  std::ofstream(at("plain.abc")) << "T:No number\nK:C\nC D E F |]\n";
  // Without an X: field the number falls back to 1, giving P1.KV1.
  const auto without = run({"convert", at("plain.abc").string(), at("P%d.KV1").string()});
  EXPECT_EQ(without.exit_code, 0) << without.err;
  EXPECT_TRUE(std::filesystem::exists(at("P1.KV1")));
}

TEST_F(Kv1TuneBookTest, ALongTuneBecomesNumberedSongsOfTwentyFivePages) {
  // 300 bars make 100 staves at three a page. The first song takes 75 of them on 25 pages; the
  // other 25 need 8 full pages and one more, hence 9.
  std::ofstream(at("long.abc")) << LongTune(40, 300);
  const auto split = run({"convert", at("long.abc").string(), at("L%d.KV1").string()});
  ASSERT_EQ(split.exit_code, 0) << split.err;
  EXPECT_EQ(split.err, "");
  const auto first = ReadSongFile(at("L1.KV1"));
  const auto second = ReadSongFile(at("L2.KV1"));
  EXPECT_EQ(PagesOf(first).size(), 25u);
  // Together with the size of 25, a highest page of 25 rules out a gap in the numbering from 1.
  EXPECT_EQ(*PagesOf(first).rbegin(), 25);
  EXPECT_EQ(*PagesOf(second).begin(), 1);
  EXPECT_EQ(PagesOf(second).size(), 9u);  // the last 25 staves
  // The sum shows that no note is lost or written twice where the tune is split.
  EXPECT_EQ(NotesOf(first) + NotesOf(second), 300 * 6);
  EXPECT_FALSE(std::filesystem::exists(at("L3.KV1")));
  // For a file of one tune that is split, %d stands for the number of the song in the run, so X:40
  // gives no L40.
  EXPECT_FALSE(std::filesystem::exists(at("L40.KV1")));
  EXPECT_NE(split.out.find("song 2 of 2"), std::string::npos) << split.out;

  // Without %d: refused where page 26 would begin (bar 226, on line 157),
  // with the count of songs.
  const auto one_name = run({"convert", at("long.abc").string(), at("LONG.KV1").string()});
  EXPECT_EQ(one_name.exit_code, 1);
  ASSERT_EQ(LinesOf(one_name.err).size(), 1u) << one_name.err;
  const std::string place = "kv1: " + at("long.abc").string() + ":157:1: ";
  EXPECT_EQ(one_name.err.rfind(place, 0), 0u) << one_name.err;
  EXPECT_NE(one_name.err.find("2 songs"), std::string::npos) << one_name.err;
  EXPECT_FALSE(std::filesystem::exists(at("LONG.KV1")));

  // In a book, where %d is the X:, refused with its X:; the others written.
  std::ofstream(at("longbook.abc")) << CopyOfConstructs(2, false) << "\n" << LongTune(40, 300);
  const auto in_book = run({"convert", at("longbook.abc").string(), at("B%d.KV1").string()});
  EXPECT_EQ(in_book.exit_code, 1);
  ASSERT_EQ(LinesOf(in_book.err).size(), 1u) << in_book.err;
  EXPECT_NE(in_book.err.find(":1: X:40: "), std::string::npos) << in_book.err;
  EXPECT_TRUE(std::filesystem::exists(at("B2.KV1")));
  EXPECT_FALSE(std::filesystem::exists(at("B40.KV1")));
  // B1 would appear if the long tune were split here as it is when alone, with %d counting songs.
  EXPECT_FALSE(std::filesystem::exists(at("B1.KV1")));
}

TEST_F(Kv1TuneBookTest, ANameThatIsNoDosNameIsWarnedOfWithTheAliasThePlayerShows) {
  struct Case {
    std::string name;
    bool alias;
  };
  // Lower case alone needs no alias. The others break the 8.3 form by a space, by 14 characters
  // before the dot, or by a second dot.
  const Case cases[] = {
      {"TUNE.KV1", false},          {"tune.kv1", false}, {"My Tune.KV1", true},
      {"MYLONGTUNENAME.KV1", true}, {"a.b.KV1", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A folder for each case keeps the names from affecting each other's aliases, and TUNE.KV1
    // apart from tune.kv1 where the file system ignores case.
    const auto folder = at("names" + std::to_string(++n));
    std::filesystem::create_directory(folder);
    const auto written =
        run({"convert", Tune("bass_in_d.abc").string(), (folder / c.name).string()});
    EXPECT_EQ(written.exit_code, 0) << c.name << ": " << written.err;
    ASSERT_TRUE(std::filesystem::exists(folder / c.name)) << c.name;
    if (!c.alias) {
      EXPECT_EQ(written.err, "") << c.name;
      continue;
    }
    std::string shown;
    // The alias is looked up after the run, from the listing of the folder with the song in it, so
    // the warning is held to that listing and not to a name fixed in the test. If the song is not
    // listed, shown stays empty and the check for ~ fails.
    for (const pc::DosDirEntry& e : pc::ListDosDirectory(folder)) {
      if (e.host_name == c.name) shown = e.dos_name;
    }
    EXPECT_NE(shown.find('~'), std::string::npos) << c.name << ": " << shown;
    EXPECT_EQ(written.err, "kv1: warning: " + (folder / c.name).string() +
                               ": no DOS 8.3 name: the player's file chooser shows it as " + shown +
                               "\n");
  }
}

}  // namespace
