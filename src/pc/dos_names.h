#pragma once
// DOS 8.3 names for host directory entries. A host name that is a valid 8.3
// name once upper-cased shows as that; any other gets a unique short alias
// (two letters, four hex digits of a hash of the whole name, ~N and the
// extension), so that every entry can be reached by a DOS name, and by the
// same one for as long as it exists.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pc {

struct DosDirEntry {
  std::string dos_name;  // as DOS shows it, upper case
  std::string host_name;
  bool is_directory = false;
};

// The upper-cased name when it is a valid 8.3 name, else nothing.
std::optional<std::string> ValidDosName(std::string_view name);

// A host directory as DOS sees it, listed once and kept until the
// directory's modification time changes (checked at each look-up), so a
// name is found as fast beside 10,000 files as beside ten.
struct DosDirectory {
  std::vector<DosDirEntry> entries;  // in host byte order
  std::unordered_map<std::string, std::size_t> by_dos_name;
  std::unordered_map<std::string, std::size_t> by_host_name;
};
std::shared_ptr<const DosDirectory> CachedDosDirectory(const std::filesystem::path& host_dir);

// Every entry of a host directory with its DOS name, in host byte order.
std::vector<DosDirEntry> ListDosDirectory(const std::filesystem::path& host_dir);

// The entry of host_dir whose DOS name is dos_name (any case).
std::optional<DosDirEntry> FindDosEntry(const std::filesystem::path& host_dir,
                                        std::string_view dos_name);
// The entry of host_dir whose host name is host_name (exactly).
std::optional<DosDirEntry> FindHostEntry(const std::filesystem::path& host_dir,
                                         const std::string& host_name);

}  // namespace pc
