#pragma once
// DOS directory search (find first / find next, as _dos_findfirst and
// _dos_findnext give it) over the current directory of the current drive.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pc {

// Attribute bits of a search; 0 asks for normal files only.
inline constexpr unsigned kDosAttrNormal = 0x00;
inline constexpr unsigned kDosAttrDirectory = 0x10;

struct DosFindData {
  char name[13] = {};  // 8.3 name as DOS shows it
  std::uint8_t attrib = 0;
  std::uint32_t size = 0;
  // The matches still to come.
  std::vector<std::string> names;
  std::vector<std::uint32_t> sizes;
  std::size_t next = 0;
};

// True when an 8.3 name matches a DOS pattern such as "*.KV1" ('*' and '?',
// any case).
bool DosNameMatches(const std::string& pattern, const std::string& name);

// What a search of a host directory finds for a DOS pattern, in host byte
// order: no dot files (hidden), directories only when asked for, and
// otherwise only regular files.
struct DosSearchMatch {
  std::string dos_name;
  std::uint32_t size = 0;  // 0 for a directory
};
std::vector<DosSearchMatch> SearchDosDirectory(const std::filesystem::path& dir,
                                               const std::string& pattern, bool want_directories);

// 0 and the first match in find, or -1 when nothing matches. The pattern is
// a name pattern in the current directory.
int DosFindFirst(const char* pattern, unsigned attributes, DosFindData* find);
// 0 and the next match, or -1 when there are no more.
int DosFindNext(DosFindData* find);

}  // namespace pc
