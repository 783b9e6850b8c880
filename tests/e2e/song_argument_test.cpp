// A song named on the command line opens as choosing it in OPEN does: the
// same first page, from any folder, among any number of songs, whatever
// drives are set; anything else in its place is refused before the machine
// starts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "kv1/writer.h"
#include "support/installed_program.h"
#include "support/kv1_tool.h"
#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<std::uint8_t> Screen(const fs::path& png) {
  const auto image = host::ReadIndexedPng(png);
  EXPECT_TRUE(image) << png;
  return image ? image->indices : std::vector<std::uint8_t>{};
}

// The song's page as a person gets it: the song alone beside the program,
// FEATURES > OPEN, Enter.
std::vector<std::uint8_t> OpenedByHand(const fs::path& song, const std::string& host_name) {
  TempDir dir;
  const fs::path exe = testing_support::InstallProgramCopy(dir.path() / "prog");
  fs::copy_file(song, dir.path() / "prog" / host_name);
  ProgramOptions options;
  options.binary = exe;
  options.script = std::string(testing_support::kPastStartPauses) +
                   testing_support::kOpenFirstSong + "shot " + (dir.path() / "page.png").string() +
                   "\nkey esc y\n";
  const ProgramRun run = testing_support::RunProgram(options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  return Screen(dir.path() / "page.png");
}

TEST(SongArgument, OpensTheSongAsOpenDoesFromAnyFolderAmongAnyNumberOfSongs) {
  struct Case {
    std::string what;
    std::string song;                // its host name in "MY SONGS"
    int fillers;                     // other songs beside it, sorted before it
    bool own_songs;                  // the program's directory lists songs
    std::vector<std::string> flags;  // before the song
    bool drives_set;                 // Z: and Y: taken, the program deep in folders
  };
  const Case cases[] = {
      {"beside another song, the own directory listing songs", "RAINSONG.KV1", 1, true, {}, false},
      {"the 14th of a list that turns, a long name", "Rain Song.kv1", 13, false, {}, false},
      {"after the ':' flag", "RAINSONG.KV1", 0, true, {":"}, false},
      {"with drives set and the program's path too long for DOS",
       "rainsong.kv1",
       2,
       true,
       {},
       true},
  };
  const fs::path rain = testing_support::SampleSong("RAINSONG.KV1");
  for (const Case& c : cases) {
    TempDir dir;
    fs::path prog = dir.path() / "prog";
    if (c.drives_set) prog = dir.path() / std::string(60, 'p') / std::string(40, 'q');
    const fs::path exe = c.own_songs ? testing_support::InstallProgramWithSongs(prog, "")
                                     : testing_support::InstallProgramCopy(prog);
    const fs::path folder = dir.path() / "MY SONGS";
    fs::create_directories(folder);
    fs::copy_file(rain, folder / c.song);
    for (int i = 0; i < c.fillers; ++i) {
      const std::string name = std::to_string(10 + i).insert(0, 1, 'A') + ".KV1";
      kv1::WriteBytes(folder / name, kv1::SongFileBytes(testing_support::ThreeNoteSong()));
    }
    ProgramOptions options;
    options.binary = exe;
    options.args = c.flags;
    options.args.push_back((folder / c.song).string());
    if (c.drives_set) {
      options.env = {{"KIVOPLAY_DRIVE_Z", dir.path().string()},
                     {"KIVOPLAY_DRIVE_Y", folder.string()}};
    }
    // The user's script starts where the song's keys end.
    options.script = "shot " + (dir.path() / "page.png").string() + "\nkey esc y\n";
    const ProgramRun run = testing_support::RunProgram(options);
    ASSERT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.what;
    EXPECT_EQ(Screen(dir.path() / "page.png"), OpenedByHand(rain, c.song)) << c.what;
  }
}

TEST(SongArgument, AnythingButOneSongIsRefusedWithOneLineBeforeTheWindowOpens) {
  TempDir dir;
  const fs::path song = testing_support::SampleSong("RAINSONG.KV1");
  std::ofstream(dir.path() / "words.kv1") << "these are words, not a song";
  // A head record one byte short, and a whole one whose page is 1.
  const auto bytes = kv1::SongFileBytes(testing_support::ThreeNoteSong());
  kv1::WriteBytes(dir.path() / "short.kv1", kv1::Bytes(bytes.begin(), bytes.begin() + 25));
  auto paged = bytes;
  paged[0] = 1;
  kv1::WriteBytes(dir.path() / "paged.kv1", paged);
  fs::create_directory(dir.path() / "folder.kv1");
  ASSERT_EQ(mkfifo((dir.path() / "pipe.kv1").c_str(), 0644), 0);
  fs::copy_file(song, dir.path() / ".hidden.kv1");
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::string d = dir.path().string() + "/";
  const Case cases[] = {
      {{"song.txt"}, "'song.txt' is no song"},
      {{"-x"}, "'-x' is no song"},
      {{":", "notes"}, "'notes' is no song"},
      {{song.string(), song.string()}, "one song at a time"},
      {{d + "missing.kv1"}, "missing.kv1: No such file"},
      {{d + "words.kv1"}, "words.kv1: not a KV1 song"},
      {{d + "short.kv1"}, "short.kv1: not a KV1 song"},
      {{d + "paged.kv1"}, "paged.kv1: not a KV1 song"},
      {{d + "folder.kv1"}, "folder.kv1: no song file"},
      {{d + "pipe.kv1"}, "pipe.kv1: no song file"},
      {{d + ".hidden.kv1"}, "OPEN would not list it"},
  };
  for (const Case& c : cases) {
    ProgramOptions options;
    options.args = c.args;
    // A window that cannot open would be refused too, had the machine started.
    options.env = {{"KIVOPLAY_VIDEO", "window"}};
    options.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    options.timeout_seconds = 20;
    const ProgramRun run = testing_support::RunProgram(options);
    const std::string what = c.args.back();
    EXPECT_EQ(run.exit_code, 2) << what << ": " << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
  }
}

}  // namespace
