#include "pc/dos_names.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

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

// A listing is kept while the directory stands as it was, and read again
// once anything in it comes or goes.
TEST(DosNames, AKeptListingFollowsFilesAddedAndRemoved) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "old.kv1") << "x";
  // Long unchanged: the listing is kept.
  std::filesystem::last_write_time(
      dir.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(pc::FindDosEntry(dir.path(), "OLD.KV1"));
  EXPECT_FALSE(pc::FindDosEntry(dir.path(), "NEW.KV1"));
  std::ofstream(dir.path() / "new.kv1") << "x";
  EXPECT_TRUE(pc::FindDosEntry(dir.path(), "new.kv1"));
  std::filesystem::remove(dir.path() / "old.kv1");
  EXPECT_FALSE(pc::FindDosEntry(dir.path(), "OLD.KV1"));
  EXPECT_EQ(pc::ListDosDirectory(dir.path()).size(), 1u);
}

// Two long names whose aliases share their first six characters get ~1 and
// ~2; the second keeps ~2 when the first goes.
TEST(DosNames, AnAliasKeepsItsNumberWhenTheNameBeforeItGoes) {
  testing_support::TempDir dir;
  std::string first;
  std::string second;
  std::map<std::string, std::string> by_base;
  for (int n = 0; n < 4000 && second.empty(); ++n) {
    const std::string name = "long name " + std::to_string(n) + ".kv1";
    std::ofstream(dir.path() / name) << "x";
    const std::string alias = DosNameOf(dir.path(), name);
    const auto [it, fresh] = by_base.emplace(alias.substr(0, 6), name);
    if (!fresh) {
      first = it->second;
      second = name;
    }
  }
  ASSERT_FALSE(second.empty()) << "no two aliases with the same hash";
  const std::string before = DosNameOf(dir.path(), second);
  EXPECT_EQ(before.substr(6), "~2.KV1");
  std::filesystem::remove(dir.path() / first);
  EXPECT_EQ(DosNameOf(dir.path(), second), before);
  EXPECT_EQ(pc::FindDosEntry(dir.path(), before)->host_name, second);
}

}  // namespace
