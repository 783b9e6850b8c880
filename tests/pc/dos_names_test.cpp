#include "pc/dos_names.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/program_run.h"

namespace {

std::string DosNameOf(const std::filesystem::path& dir, const std::string& host_name) {
  for (const auto& entry : pc::ListDosDirectory(dir)) {
    if (entry.host_name == host_name) return entry.dos_name;
  }
  return "";
}

TEST(DosNames, ValidNamesShowUpperCasedAndOthersGetAliasesThatOpenThem) {
  testing_support::TempDir dir;
  for (const char* name : {"song.kv1", "Long Song Name.kv1", "a.b.c"}) {
    std::ofstream(dir.path() / name) << "x";
  }
  EXPECT_EQ(DosNameOf(dir.path(), "song.kv1"), "SONG.KV1");
  const std::string alias = DosNameOf(dir.path(), "Long Song Name.kv1");
  EXPECT_EQ(alias.size(), 12u);
  EXPECT_EQ(alias.substr(6), "~1.KV1");
  EXPECT_TRUE(pc::ValidDosName(alias));
  const auto found = pc::FindDosEntry(dir.path(), alias);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->host_name, "Long Song Name.kv1");
}

// The program keeps DOS paths (its own directory, the one to go back to)
// while other programs add and remove files beside them.
TEST(DosNames, AnAliasStaysTheSameWhileItsNeighboursComeAndGo) {
  testing_support::TempDir dir;
  std::filesystem::create_directory(dir.path() / "kivoplay-test-b");
  const std::string before = DosNameOf(dir.path(), "kivoplay-test-b");
  for (const char* name : {"kivoplay-test-a", "kivoplay-test-0", "KIVOPLAY-TEST-C"}) {
    std::filesystem::create_directory(dir.path() / name);
  }
  EXPECT_EQ(DosNameOf(dir.path(), "kivoplay-test-b"), before);
  std::filesystem::remove(dir.path() / "kivoplay-test-a");
  EXPECT_EQ(DosNameOf(dir.path(), "kivoplay-test-b"), before);
}

}  // namespace
