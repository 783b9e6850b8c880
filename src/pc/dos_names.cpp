#include "pc/dos_names.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <set>
#include <system_error>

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
  return (h >> 16) ^ (h & 0xFFFF);
}

// The base cut so that it, '~' and the number fit in eight characters, then
// the extension.
std::string Alias(const std::string& base, int n, const std::string& ext) {
  const std::string number = std::to_string(n);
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

std::vector<DosDirEntry> ListDosDirectory(const std::filesystem::path& host_dir) {
  std::vector<DosDirEntry> entries;
  std::error_code ec;
  for (const auto& item : std::filesystem::directory_iterator(host_dir, ec)) {
    std::error_code type_ec;
    entries.push_back(DosDirEntry{"", item.path().filename().string(), item.is_directory(type_ec)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DosDirEntry& a, const DosDirEntry& b) { return a.host_name < b.host_name; });

  // Valid names first, so an alias never takes a name a real entry has.
  std::set<std::string> taken;
  std::vector<std::size_t> need_alias;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto valid = ValidDosName(entries[i].host_name);
    if (valid && taken.insert(*valid).second) {
      entries[i].dos_name = *valid;
    } else {
      need_alias.push_back(i);
    }
  }
  for (const std::size_t i : need_alias) {
    const std::string& host = entries[i].host_name;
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
    for (int n = 1;; ++n) {
      const std::string alias = Alias(base, n, ext);
      if (taken.insert(alias).second) {
        entries[i].dos_name = alias;
        break;
      }
    }
  }
  return entries;
}

std::optional<DosDirEntry> FindDosEntry(const std::filesystem::path& host_dir,
                                        std::string_view dos_name) {
  const std::string wanted = Upper(dos_name);
  for (const auto& entry : ListDosDirectory(host_dir)) {
    if (entry.dos_name == wanted) return entry;
  }
  return std::nullopt;
}

}  // namespace pc
