/*
 * Checks DOS wildcard matching on its own, then a whole search over a real host directory. The
 * second test fills a temporary directory with files that should be found and others that should
 * not, makes it the machine's start directory, and walks the results with a find-first call
 * followed by find-next calls. One find record is passed to all these calls and carries each
 * result's name and size.
 */
#include "pc/services/dos_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

TEST(DosSearch, PatternsMatchLikeDos) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.kv1", "SONG.KV1", true},      {"*.KV1", "A.KV1", true},      {"*.kv1", "SONG.KV2", false},
      {"*.kv1", "SONG", false},         {"*.kv1", "KV1", false},       {"S?NG.*", "SONG.TXT", true},
      {"S*.KV1", "SONGBOOK.KV1", true}, {"S*.KV1", "TUNE.KV1", false}, {"*.*", "README", true},
      {"*.kv1", "LONGNA~1.KV1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::DosNameMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
  }
}

TEST(DosSearch, FindsNormalFilesOfTheCurrentDirectoryOnly) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kivoplay_dos_search_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  // Its name fits *.kv1, so only its being a directory keeps it out of the results.
  std::filesystem::create_directories(dir / "FOLDER.KV1");
  std::filesystem::create_directories(dir / "SUB");
  for (const char* name :
       {"song.kv1", "B.KV1", "Other Song.kv1", ".hidden.kv1", "notes.txt", "SUB/INNER.KV1"}) {
    std::ofstream(dir / name) << "x";
  }
  pc::MachineConfig cfg;
  cfg.drives[2] = dir;
  cfg.start_directory = dir;
  pc::Machine m(cfg, pc::MachineHost{});

  std::vector<std::string> found;
  pc::DosFindData find;
  for (int r = pc::DosFindFirst("*.kv1", pc::kDosAttrNormal, &find); r == 0;
       r = pc::DosFindNext(&find)) {
    found.push_back(find.name);
    EXPECT_EQ(find.size, 1u);
  }
  // Sorted because the test does not depend on the order in which the search returns names.
  std::sort(found.begin(), found.end());
  // The name with a space comes back as an alias. The hidden file, the directory and the file
  // inside SUB are left out, and notes.txt does not fit the pattern.
  EXPECT_EQ(found, (std::vector<std::string>{"B.KV1", "OT83D2~1.KV1", "SONG.KV1"}));
  EXPECT_EQ(pc::DosFindNext(&find), -1);
  EXPECT_EQ(pc::DosFindFirst("*.mid", pc::kDosAttrNormal, &find), -1);
  std::filesystem::remove_all(dir);
}

}  // namespace
