/*
 * Finds files in the current directory by DOS pattern and hands them out one at a time.
 * DosFindFirst() runs the whole search at once and stores names and sizes in the caller's
 * DosFindData; DosFindNext() then only steps through that list, so later changes on the disk do
 * not show. Matching compares names and patterns in the fixed 11-character form of a directory
 * entry.
 */
#include "pc/services/dos_search.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>
#include <utility>

#include "pc/dos_names.h"
#include "pc/machine.h"

namespace pc {
namespace {

// The name or pattern as the 11 characters of a directory entry: base and
// extension padded with blanks, '*' filling its field with '?'.
std::string EntryForm(const std::string& text) {
  std::string out(11, ' ');
  const auto dot = text.find('.');
  const std::string base = text.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : text.substr(dot + 1);
  auto fill = [&out](const std::string& part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      // The star fills the rest of its field, so whatever follows it there is ignored: "A*B" gives
      // the same base as "A*".
      if (part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[i])));
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return out;
}

int Deliver(DosFindData* find) {
  // At the end of the list the previous match stays in find.
  if (find->next >= find->names.size()) return -1;
  std::memset(find->name, 0, sizeof find->name);
  const std::string& name = find->names[find->next];
  // At most 12 characters are copied, so the last of the 13 zeroed bytes always ends the name.
  std::memcpy(find->name, name.c_str(), std::min(name.size(), sizeof find->name - 1));
  find->attrib = 0;
  find->size = find->sizes[find->next];
  ++find->next;
  return 0;
}

}  // namespace

bool DosNameMatches(const std::string& pattern, const std::string& name) {
  // These names would split into blank fields at their first dot, so they match only when spelled
  // out, not through "*.*".
  if (name == "." || name == "..") return pattern == name;
  const std::string p = EntryForm(pattern);
  const std::string n = EntryForm(name);
  for (std::size_t i = 0; i < 11; ++i) {
    // A '?' also accepts the blank padding, so "A?.TXT" matches "A.TXT" as well as "AB.TXT".
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

std::vector<DosSearchMatch> SearchDosDirectory(const std::filesystem::path& dir,
                                               const std::string& pattern, bool want_directories) {
  std::vector<DosSearchMatch> found;
  for (const auto& entry : CachedDosDirectory(dir)->entries) {
    // Host dot files stand for hidden files, which a normal search skips.
    if (entry.host_name.empty() || entry.host_name[0] == '.') continue;
    if (entry.is_directory && !want_directories) continue;
    if (!DosNameMatches(pattern, entry.dos_name)) continue;
    std::error_code ec;
    const auto path = dir / entry.host_name;
    const bool regular = std::filesystem::is_regular_file(path, ec);
    // Drops what is neither a directory nor a regular file, such as a FIFO or device.
    if (!entry.is_directory && !regular) continue;
    const auto bytes = regular ? std::filesystem::file_size(path, ec) : 0;
    // A file whose size cannot be read is still listed, with size 0.
    found.push_back({entry.dos_name, ec ? 0u : static_cast<std::uint32_t>(bytes)});
  }
  return found;
}

int DosFindFirst(const char* pattern, unsigned attributes, DosFindData* find) {
  Machine& m = Machine::current();
  m.disk_lookup();
  m.sync();
  if (pattern == nullptr || find == nullptr) return -1;
  *find = DosFindData{};
  // Any valid name resolves to the current directory's host path plus itself.
  const auto probe = m.drives().resolve("_", false);
  if (!probe) return -1;
  // The directory bit adds directories to the files found; it does not exclude files.
  const bool want_directories = (attributes & kDosAttrDirectory) != 0;
  for (DosSearchMatch& match :
       SearchDosDirectory(probe->parent_path(), pattern, want_directories)) {
    // Both lists grow together because Deliver() reads them with the same index.
    find->names.push_back(std::move(match.dos_name));
    find->sizes.push_back(match.size);
  }
  return Deliver(find);
}

int DosFindNext(DosFindData* find) {
  Machine::current().sync();
  return find == nullptr ? -1 : Deliver(find);
}

}  // namespace pc
