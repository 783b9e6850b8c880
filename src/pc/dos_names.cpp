/*
 * Lists a host directory, gives its entries DOS names and answers look-ups by either name from the
 * result. Look-ups go through CachedDosDirectory, which reuses a stored listing while the
 * directory's stamp matches; otherwise ReadDosDirectory reads and sorts the entries, and
 * NameEntries names them with the old listing at hand. One mutex guards the cache and stays held
 * during a re-read. Listings are shared and const, so one in use survives being replaced or
 * dropped from the cache.
 */
#include "pc/dos_names.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

namespace pc {
namespace {

bool IsDosNameChar(unsigned char c) {
  if (std::isalnum(c)) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The limit counts characters kept, not read: "a b.c" with limit 2 gives "AB".
std::string KeepDosChars(std::string_view s, std::size_t limit) {
  std::string out;
  for (const char c : s) {
    if (out.size() == limit) break;
    const auto u = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c)));
    if (IsDosNameChar(u)) out.push_back(static_cast<char>(u));
  }
  return out;
}

}  // namespace

// Splits at the first dot, so a second one lands in the extension and is refused there: "a.b.c"
// fails, as do ".profile" (empty base) and "readme." (empty extension).
std::optional<std::string> ValidDosName(std::string_view name) {
  if (name == "." || name == "..") return std::string(name);
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  if (dot != std::string_view::npos && ext.empty()) return std::nullopt;
  for (const char c : base) {
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  }
  for (const char c : ext) {
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return Upper(name);
}

namespace {

// 16-bit FNV-1a folding of the host name.
unsigned NameHash(const std::string& name) {
  std::uint32_t h = 2166136261u;
  for (const unsigned char c : name) h = (h ^ c) * 16777619u;
  // XOR of the two halves stays within 0xFFFF, so it always prints as four hex digits.
  return (h >> 16) ^ (h & 0xFFFF);
}

// The base cut so that it, '~' and the number fit in eight characters, then
// the extension.
std::string Alias(const std::string& base, int n, const std::string& ext) {
  const std::string number = std::to_string(n);
  // Base "AB1F2C" gives "AB1F2C~1" for 1 but "AB1F2~10" for 10, losing a character to the longer
  // number.
  std::string alias = base.substr(0, std::min(base.size(), 7 - number.size()));
  alias += '~';
  alias += number;
  if (!ext.empty()) {
    alias += '.';
    alias += ext;
  }
  return alias;
}

}  // namespace

namespace {

// Valid names first, so an alias never takes a name a real entry has; then
// each entry keeps the alias it had in the directory's last listing, if it
// is still free; then the new ones.
void NameEntries(std::vector<DosDirEntry>& entries, const DosDirectory* before) {
  std::set<std::string> taken;
  std::vector<std::size_t> need_alias;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto valid = ValidDosName(entries[i].host_name);
    // Host names differing only in case collide here: of "Readme" and "readme", the first in sort
    // order gets README and the other needs an alias.
    if (valid && taken.insert(*valid).second) {
      entries[i].dos_name = *valid;
    } else {
      need_alias.push_back(i);
    }
  }
  std::vector<std::size_t> new_alias;
  for (const std::size_t i : need_alias) {
    if (before != nullptr) {
      const auto old = before->by_host_name.find(entries[i].host_name);
      if (old != before->by_host_name.end()) {
        const std::string& alias = before->entries[old->second].dos_name;
        if (taken.insert(alias).second) {
          entries[i].dos_name = alias;
          continue;
        }
      }
    }
    new_alias.push_back(i);
  }
  for (const std::size_t i : new_alias) {
    const std::string& host = entries[i].host_name;
    // The last dot counts here, unlike in ValidDosName, and a leading one starts no extension:
    // "archive.tar.gz" yields AR and GZ, ".profile" yields PR and none.
    const auto dot = host.rfind('.');
    const bool has_ext = dot != std::string::npos && dot > 0;
    // Two characters of the name and a hash of all of it: the alias of a
    // name stays the same whatever else comes and goes in the directory.
    std::string base = KeepDosChars(has_ext ? host.substr(0, dot) : host, 2);
    if (base.empty()) base.push_back('_');
    char hash[5];
    std::snprintf(hash, sizeof hash, "%04X", NameHash(host));
    base += hash;
    const std::string ext = has_ext ? KeepDosChars(host.substr(dot + 1), 3) : "";
    // The number passes 1 only when the two characters, hash and extension all match a name
    // already taken.
    for (int n = 1;; ++n) {
      const std::string alias = Alias(base, n, ext);
      if (taken.insert(alias).second) {
        entries[i].dos_name = alias;
        break;
      }
    }
  }
}

std::shared_ptr<DosDirectory> ReadDosDirectory(const std::filesystem::path& host_dir,
                                               const DosDirectory* before) {
  auto dir = std::make_shared<DosDirectory>();
  std::vector<DosDirEntry>& entries = dir->entries;
  std::error_code ec;
  // A directory that cannot be opened gives an empty listing. An entry whose type cannot be read
  // is still listed, as a non-directory.
  for (const auto& item : std::filesystem::directory_iterator(host_dir, ec)) {
    std::error_code type_ec;
    entries.push_back(DosDirEntry{"", item.path().filename().string(), item.is_directory(type_ec)});
  }
  // Host order is arbitrary; sorting makes the winner of a name collision repeatable. It must come
  // before the maps are filled, since they store positions in this vector.
  std::sort(entries.begin(), entries.end(),
            [](const DosDirEntry& a, const DosDirEntry& b) { return a.host_name < b.host_name; });
  NameEntries(entries, before);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    dir->by_dos_name.emplace(entries[i].dos_name, i);
    dir->by_host_name.emplace(entries[i].host_name, i);
  }
  return dir;
}

// Device and inode are compared too, so another directory put at the same path is noticed even if
// its modification time is equal.
struct DirectoryStamp {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool operator==(const DirectoryStamp& o) const {
    return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

struct CachedListing {
  DirectoryStamp stamp;
  // A change in the same tick of the file system's clock as the stamp
  // would leave it as it is: such a listing is read again.
  bool settled = false;
  std::shared_ptr<const DosDirectory> listing;
};

// Coarser than any file system's clock that Linux keeps directories on.
constexpr time_t kSettledSeconds = 2;
constexpr std::size_t kMostDirectories = 64;

std::mutex g_cache_mutex;
std::unordered_map<std::string, CachedListing> g_cache;

}  // namespace

std::shared_ptr<const DosDirectory> CachedDosDirectory(const std::filesystem::path& host_dir) {
  struct stat st {};
  if (::stat(host_dir.c_str(), &st) != 0) return ReadDosDirectory(host_dir, nullptr);
  // Taken before the directory is read, so a change during the reading leaves an old stamp behind
  // and the next look-up sees the difference.
  const DirectoryStamp stamp{st.st_dev, st.st_ino, st.st_mtim};
  const std::lock_guard lock(g_cache_mutex);
  auto it = g_cache.find(host_dir.native());
  if (it != g_cache.end() && it->second.settled && it->second.stamp == stamp) {
    return it->second.listing;
  }
  timespec listed_at{};
  clock_gettime(CLOCK_REALTIME, &listed_at);
  // Points into the cached listing, which the cache entry keeps alive until it is replaced below,
  // after the new names are chosen.
  const DosDirectory* before = it != g_cache.end() ? it->second.listing.get() : nullptr;
  std::shared_ptr<const DosDirectory> listing = ReadDosDirectory(host_dir, before);
  if (it == g_cache.end()) {
    // Runs only when this path has no entry, so clearing cannot invalidate an iterator or old
    // listing still in use.
    if (g_cache.size() >= kMostDirectories) g_cache.clear();
    it = g_cache.emplace(host_dir.native(), CachedListing{}).first;
  }
  it->second.stamp = stamp;
  // Modified at second 100, a listing made at 102 is not settled and is read again next time; one
  // made at 103 is.
  it->second.settled = stamp.modified.tv_sec + kSettledSeconds < listed_at.tv_sec;
  it->second.listing = listing;
  return listing;
}

std::vector<DosDirEntry> ListDosDirectory(const std::filesystem::path& host_dir) {
  return CachedDosDirectory(host_dir)->entries;
}

// The result is a copy, so it stays valid whatever happens to the cache. Upper-casing the argument
// suffices because the stored DOS names are upper case already.
std::optional<DosDirEntry> FindDosEntry(const std::filesystem::path& host_dir,
                                        std::string_view dos_name) {
  const auto dir = CachedDosDirectory(host_dir);
  const auto it = dir->by_dos_name.find(Upper(dos_name));
  if (it == dir->by_dos_name.end()) return std::nullopt;
  return dir->entries[it->second];
}

std::optional<DosDirEntry> FindHostEntry(const std::filesystem::path& host_dir,
                                         const std::string& host_name) {
  const auto dir = CachedDosDirectory(host_dir);
  const auto it = dir->by_host_name.find(host_name);
  if (it == dir->by_host_name.end()) return std::nullopt;
  return dir->entries[it->second];
}

}  // namespace pc
