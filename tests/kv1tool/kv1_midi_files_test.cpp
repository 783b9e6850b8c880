// kv1 and real multi-track MIDI files, made by the test from Debian's
// examples: abc2midi's of the multi-voice ABC tunes and MuseScore's of its
// demo scores. Each converts with the default choice, and kv1 info lists
// each of its tracks, the default marked, and tells truly how it converts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/kv1_tool.h"
#include "support/midi_file.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramOptions;
using testing_support::RunKv1;
using testing_support::RunProgram;
using testing_support::TempDir;

// What a maker hands to CheckAll: the sorted MIDI files, or no files and the reason, which
// CheckAll gives as its skip message. A maker that returns no files must therefore set skip.
struct MadeFiles {
  std::vector<fs::path> files;
  std::string skip;  // why there are none
};

// Directory iteration has no set order; sorting the copy keeps the order of runs and failures the
// same each time.
std::vector<fs::path> Sorted(std::vector<fs::path> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The extension includes its dot and is compared exactly. A folder that is missing gives an empty
// list rather than an exception, because the iterator is opened with an error code.
std::vector<fs::path> FilesIn(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() == extension) found.push_back(entry.path());
  }
  return Sorted(found);
}

// The files last the run: each maker runs once.
const fs::path& MadeFolder() {
  static const TempDir dir;
  return dir.path();
}

const MadeFiles& AbcMidiFiles() {
  static const MadeFiles made = [] {
    MadeFiles m;
    const fs::path abc2midi = "/usr/bin/abc2midi";
    if (!fs::exists(abc2midi)) return MadeFiles{{}, "abc2midi is not installed (abcmidi)"};
    std::vector<fs::path> tunes = FilesIn("/usr/share/doc/abcmidi/examples", ".abc");
    // Added even when the abcmidi folder gave nothing, so this one tune is enough to go on.
    if (fs::exists("/usr/share/doc/abcm2ps/examples/voices.abc")) {
      tunes.push_back("/usr/share/doc/abcm2ps/examples/voices.abc");
    }
    if (tunes.empty()) return MadeFiles{{}, "no ABC examples of abcmidi or abcm2ps"};
    // abc2midi writes a file a tune beside the book: the books are copied.
    const fs::path folder = MadeFolder() / "abc2midi";
    fs::create_directories(folder);
    for (const fs::path& tune : tunes) {
      // Two books of the same name from different folders would make the copy throw without
      // overwrite_existing; with it, the later one stays.
      fs::copy_file(tune, folder / tune.filename(), fs::copy_options::overwrite_existing);
      ProgramOptions options;
      options.binary = abc2midi;
      options.args = {tune.filename().string()};
      options.working_directory = folder;
      // The run's result is not looked at: a book that fails adds no file, and only an empty
      // folder at the end becomes a skip.
      RunProgram(options);
    }
    m.files = FilesIn(folder, ".mid");
    if (m.files.empty()) m.skip = "abc2midi made no MIDI file of the examples";
    return m;
  }();
  return made;
}

const MadeFiles& MuseScoreFiles() {
  static const MadeFiles made = [] {
    MadeFiles m;
    const fs::path mscore = "/usr/bin/mscore3";
    if (!fs::exists(mscore)) return MadeFiles{{}, "mscore3 is not installed (musescore3)"};
    std::vector<fs::path> scores;
    std::error_code error;
    for (const auto& share : fs::directory_iterator("/usr/share", error)) {
      // rfind with position 0 matches only at the start, so this is a prefix test: a folder
      // "mscore3-x" passes, "old-mscore3" does not.
      if (share.path().filename().string().rfind("mscore3", 0) != 0) continue;
      for (const char* extension : {".mscz", ".mscx"}) {
        for (const fs::path& s : FilesIn(share.path() / "demos", extension)) scores.push_back(s);
      }
    }
    if (scores.empty()) return MadeFiles{{}, "no MuseScore demo scores"};
    const fs::path folder = MadeFolder() / "mscore3";
    fs::create_directories(folder);
    for (const fs::path& score : scores) {
      ProgramOptions options;
      options.binary = mscore;
      const fs::path out = folder / (score.stem().string() + ".mid");
      options.args = {"-o", out.string(), score.string()};
      // Qt's offscreen platform lets the program run without a display.
      options.env = {{"QT_QPA_PLATFORM", "offscreen"}};
      options.working_directory = folder;
      options.timeout_seconds = 300;
      RunProgram(options);
    }
    m.files = FilesIn(folder, ".mid");
    if (m.files.empty()) m.skip = "mscore3 made no MIDI file of its demos here";
    return m;
  }();
  return made;
}

struct TrackLine {
  bool chosen = false;
  int number = 0;
  std::string line;
};

// The lines "* track N ..." (the default) and "  track N ...".
std::vector<TrackLine> TrackLines(const std::string& report) {
  std::vector<TrackLine> lines;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);) {
    // Both prefixes are 8 characters long, so the number starts at index 8 either way.
    const bool marked = line.starts_with("* track ");
    if (!marked && !line.starts_with("  track ")) continue;
    // The index just past the number: for "* track 12 ..." it is 10, and substr(8, 2) gives 12.
    const std::size_t digits = line.find_first_not_of("0123456789", 8);
    // Drops a line with no digit after the prefix, one that ends with the number, and one where
    // something other than a space follows it.
    if (digits == 8 || digits == std::string::npos || line[digits] != ' ') continue;
    lines.push_back({marked, std::stoi(line.substr(8, digits - 8)), line});
  }
  return lines;
}

// N of a line that ends "converts with --transpose N".
std::optional<std::string> TransposeAdvised(const std::string& line) {
  static const std::string kAdvice = "converts with --transpose ";
  // The last occurrence counts, so the same words earlier in the line, as in a track's name, do
  // not mislead.
  const std::size_t at = line.rfind(kAdvice);
  if (at == std::string::npos) return std::nullopt;
  const std::string n = line.substr(at + kAdvice.size());
  const std::size_t first = n.starts_with('-') ? 1 : 0;
  // What follows must be digits to the end of the line, after at most one minus: "-12" is returned
  // as it stands, while "", "-" and "12 x" give nothing.
  if (n.size() == first || n.find_first_not_of("0123456789", first) != std::string::npos) {
    return std::nullopt;
  }
  return n;
}

bool Folded(const testing_support::ProgramRun& run) {
  return run.err.find("moved by whole octaves") != std::string::npos;
}

// Its info's track lines and default, and the default's conversion as
// info says: as it is with no note moved, or with a transposition that
// moves none where the notes alone would be.
void CheckRealFile(const fs::path& midi, const fs::path& dir) {
  SCOPED_TRACE(midi.filename().string());
  const auto file = testing_support::ReadMidiFile(midi);
  // A failed ASSERT leaves only this function, so CheckAll still goes on to the next file.
  ASSERT_TRUE(file);
  const auto info = RunKv1({"info", midi.string()}, dir);
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.err, "");
  const std::vector<TrackLine> tracks = TrackLines(info.out);
  // Tracks without notes count too: info must give one line for each track in the file.
  ASSERT_EQ(tracks.size(), file->tracks.size()) << info.out;
  const TrackLine* chosen = nullptr;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    EXPECT_EQ(tracks[i].number, static_cast<int>(i) + 1) << tracks[i].line;
    if (tracks[i].chosen) {
      // Fails on a second marked line, as chosen is then already set.
      EXPECT_EQ(chosen, nullptr) << info.out;
      chosen = &tracks[i];
    }
  }
  ASSERT_NE(chosen, nullptr) << info.out;
  // Drums only when there is nothing else.
  const bool tuned = std::any_of(tracks.begin(), tracks.end(), [](const TrackLine& t) {
    // A track with notes that is not drums; one such track is enough to forbid drums as the
    // default.
    return !t.line.ends_with(": no notes") && t.line.find("(drums)") == std::string::npos;
  });
  if (tuned) {
    EXPECT_EQ(chosen->line.find("(drums)"), std::string::npos) << info.out;
  }

  // With %d in the name a long melody may fill several songs, numbered from 1: "tune.mid" gives
  // "tune1.KV1" first.
  const std::string out = (dir / (midi.stem().string() + "%d.KV1")).string();
  const auto run = RunKv1({"convert", midi.string(), out}, dir);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The comma closes the number, so track 1 is not found in "track 12,".
  EXPECT_NE(run.out.find(": the notes of track " + std::to_string(chosen->number) + ","),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(fs::exists(dir / (midi.stem().string() + "1.KV1")));
  const std::optional<std::string> transpose = TransposeAdvised(chosen->line);
  if (chosen->line.ends_with("converts as it is")) {
    EXPECT_FALSE(Folded(run)) << run.err;
  } else if (transpose) {
    // The advice must be needed as well as right: the plain conversion folds notes, and the one
    // with the advised transposition folds none.
    EXPECT_TRUE(Folded(run)) << run.err;
    const auto moved = RunKv1({"convert", midi.string(), out, "--transpose", *transpose}, dir);
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_FALSE(Folded(moved)) << moved.err;
  } else {
    // Neither phrase ends the line, so info promises no clean conversion and the folding warning
    // has to appear.
    EXPECT_TRUE(Folded(run)) << chosen->line << "\n" << run.err;
  }
}

class Kv1MidiFilesTest : public ::testing::Test {
 protected:
  void CheckAll(const MadeFiles& made) {
    if (made.files.empty()) GTEST_SKIP() << made.skip;
    // Puts the number of files covered into the test's XML report.
    RecordProperty("files", static_cast<int>(made.files.size()));
    for (const fs::path& midi : made.files) CheckRealFile(midi, dir_.path());
  }
  // Fresh for each test, as gtest builds a new fixture each time, while the made MIDI files are
  // kept for the whole run.
  TempDir dir_;
};

TEST_F(Kv1MidiFilesTest, EachTuneAbc2midiMakesConvertsWithItsMelodyAndInfoListsItsTracks) {
  CheckAll(AbcMidiFiles());
}

TEST_F(Kv1MidiFilesTest, EachMuseScoreDemoConvertsWithItsMelodyAndInfoListsItsTracks) {
  CheckAll(MuseScoreFiles());
}

}  // namespace
