/*
 * Maps DOS drives and paths onto host directories and back. Each drive has an optional host root
 * and its own current directory, kept as a DOS path without the letter. Lookups start at a root
 * and go down one part at a time, matching each name through the directory entries, so host names
 * and DOS names may differ. The reverse direction picks the drive whose root encloses the host
 * path most closely, then names each part as DOS does.
 */
#include "pc/dos_drives.h"

#include <cctype>
#include <system_error>
#include <vector>

#include "pc/dos_names.h"

namespace pc {
namespace {

// Empty parts are dropped, so repeated, leading and trailing separators vanish: "\A\\B/" gives A
// and B. Callers that care whether a path was absolute must look before splitting.
std::vector<std::string> SplitDosPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string JoinDosPath(const std::vector<std::string>& parts) {
  // The root keeps its backslash; other results have a leading one and none at the end.
  if (parts.empty()) return "\\";
  std::string out;
  for (const auto& p : parts) out += "\\" + p;
  return out;
}

int DriveOfLetter(char letter) {
  const int upper = std::toupper(static_cast<unsigned char>(letter));
  // Letters of either case give 1 to 26; anything else gives 0, which drive_exists rejects.
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' + 1 : 0;
}

}  // namespace

DosDrives::DosDrives(const MachineConfig& config) : roots_(config.drives) {
  // Index 2 is drive C, which gets the host's root directory when the configuration names none.
  if (!roots_[2]) roots_[2] = std::filesystem::path("/");
  for (auto& root : roots_) {
    if (!root) continue;
    std::error_code ec;
    const auto canonical = std::filesystem::weakly_canonical(*root, ec);
    // Roots are kept in canonical form because dos_path_of compares them as text with a canonical
    // target. If that fails, the configured path stays.
    if (!ec) root = canonical;
  }
  current_dirs_.fill(std::string(1, '\\'));

  // The drive and directory current at start follow the host's working
  // directory, on the drive that holds it most closely.
  const auto start =
      config.start_directory.empty() ? std::filesystem::current_path() : config.start_directory;
  if (const auto dos = dos_path_of(start)) {
    current_ = DriveOfLetter((*dos)[0]);
    // Cuts off the letter and colon, leaving the form current_dirs_ holds: "C:\WORK" becomes
    // "\WORK".
    current_dirs_[current_ - 1] = dos->substr(2);
  }
}

bool DosDrives::drive_exists(int drive) const {
  return drive >= 1 && drive <= 26 && roots_[drive - 1].has_value();
}

bool DosDrives::set_current_drive(int drive) {
  if (!drive_exists(drive)) return false;
  current_ = drive;
  return true;
}

std::string DosDrives::current_path() const {
  return std::string(1, static_cast<char>('A' + current_ - 1)) + ":" + current_dirs_[current_ - 1];
}

// Builds the list of parts first and checks the disk afterwards, so "A\.." succeeds even if A does
// not exist. The result carries the names DOS shows rather than those typed.
std::optional<DosDrives::Resolved> DosDrives::resolve_directory(std::string_view dos_path) const {
  int drive = current_;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    drive = DriveOfLetter(dos_path[0]);
    dos_path.remove_prefix(2);
  }
  if (!drive_exists(drive)) return std::nullopt;
  std::vector<std::string> parts;
  const bool absolute = !dos_path.empty() && (dos_path[0] == '\\' || dos_path[0] == '/');
  // A bare "X:" names the root of X, so a program in a root directory still
  // finds its own files.
  if (!absolute && !dos_path.empty()) parts = SplitDosPath(current_dirs_[drive - 1]);
  for (const auto& part : SplitDosPath(dos_path)) {
    if (part == ".") continue;
    if (part == "..") {
      // Going above the drive's root fails instead of staying at the root.
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  // Each part must exist as a directory, found by its DOS name.
  std::filesystem::path host = *roots_[drive - 1];
  std::vector<std::string> shown;
  for (const auto& part : parts) {
    const auto entry = FindDosEntry(host, part);
    if (!entry || !entry->is_directory) return std::nullopt;
    host /= entry->host_name;
    shown.push_back(entry->dos_name);
  }
  return Resolved{drive, JoinDosPath(shown)};
}

// Turns a stored directory back into a host path, searching afresh on each call, so a directory
// that has since vanished gives nullopt.
std::optional<std::filesystem::path> DosDrives::host_directory(int drive,
                                                               const std::string& dir) const {
  if (!drive_exists(drive)) return std::nullopt;
  std::filesystem::path host = *roots_[drive - 1];
  for (const auto& part : SplitDosPath(dir)) {
    const auto entry = FindDosEntry(host, part);
    if (!entry) return std::nullopt;
    host /= entry->host_name;
  }
  return host;
}

bool DosDrives::change_directory(std::string_view dos_path) {
  // resolve_directory would read an empty path as the root, and the current directory would be
  // lost.
  if (dos_path.empty()) return false;
  const auto resolved = resolve_directory(dos_path);
  if (!resolved) return false;
  // Changes the directory of the drive named in the path; the current drive stays the same.
  current_dirs_[resolved->drive - 1] = resolved->directory;
  return true;
}

// Splits off the last part and resolves the directory before it, so only that last part may be
// absent on the host.
std::optional<std::filesystem::path> DosDrives::resolve(std::string_view dos_path,
                                                        bool must_exist) const {
  std::string_view dir_part;
  std::string_view name = dos_path;
  const auto slash = dos_path.find_last_of("\\/");
  if (slash != std::string_view::npos) {
    // The separator stays with the directory, so "\FILE" yields "\" and is looked up in the root
    // rather than the current directory.
    dir_part = dos_path.substr(0, slash + 1);
    name = dos_path.substr(slash + 1);
  } else if (dos_path.size() >= 2 && dos_path[1] == ':') {
    dir_part = dos_path.substr(0, 2);
    name = dos_path.substr(2);
  }
  if (name.empty() || name == "." || name == "..") return std::nullopt;

  std::optional<Resolved> dir;
  if (dir_part.empty()) {
    // A bare name or "X:NAME" uses the drive's current directory. "X:" is handled here because
    // resolve_directory would take it as the root of X.
    dir = Resolved{current_, current_dirs_[current_ - 1]};
  } else if (dir_part.size() == 2 && dir_part[1] == ':') {
    const int drive = DriveOfLetter(dir_part[0]);
    if (!drive_exists(drive)) return std::nullopt;
    dir = Resolved{drive, current_dirs_[drive - 1]};
  } else {
    dir = resolve_directory(dir_part);
  }
  if (!dir) return std::nullopt;
  const auto host_dir = host_directory(dir->drive, dir->directory);
  if (!host_dir) return std::nullopt;
  if (const auto entry = FindDosEntry(*host_dir, name)) return *host_dir / entry->host_name;
  // For a file yet to be created, the name must be valid in DOS and is then used as typed.
  if (must_exist || !ValidDosName(std::string(name))) return std::nullopt;
  return *host_dir / std::string(name);
}

std::optional<std::string> DosDrives::dos_path_of(const std::filesystem::path& host_path) const {
  std::error_code ec;
  const auto target = std::filesystem::weakly_canonical(host_path, ec);
  if (ec) return std::nullopt;
  int best = 0;
  std::size_t best_length = 0;
  for (int d = 1; d <= 26; ++d) {
    if (!roots_[d - 1]) continue;
    const std::string root = roots_[d - 1]->string();
    const std::string t = target.string();
    // The separator test keeps "/data/ab" from counting as inside "/data/a". A root that already
    // ends in a slash needs no further one.
    const bool inside = t == root || (t.compare(0, root.size(), root) == 0 &&
                                      (root.back() == '/' || t[root.size()] == '/'));
    // The longest enclosing root wins; with equal roots the lower drive letter is kept.
    if (inside && (best == 0 || root.size() > best_length)) {
      best = d;
      best_length = root.size();
    }
  }
  if (best == 0) return std::nullopt;
  // Walk down from the drive's root, naming each part as DOS shows it.
  std::filesystem::path host = *roots_[best - 1];
  std::vector<std::string> shown;
  for (const auto& part : target.lexically_relative(host)) {
    // A target equal to the root gives the single part ".", which leaves the list empty and the
    // result at "\".
    if (part == ".") continue;
    const std::string name = part.string();
    const auto entry = FindHostEntry(host, name);
    if (!entry) return std::nullopt;
    shown.push_back(entry->dos_name);
    host /= name;
  }
  return std::string(1, static_cast<char>('A' + best - 1)) + ":" + JoinDosPath(shown);
}

// Gives the directory the free drive nearest the end of the alphabet and returns its number, or 0
// when none is free. A and B are not considered.
int DosDrives::substitute(const std::filesystem::path& host_dir) {
  for (int d = 26; d >= 3; --d) {
    if (!roots_[d - 1]) {
      std::error_code ec;
      const auto canonical = std::filesystem::weakly_canonical(host_dir, ec);
      roots_[d - 1] = ec ? host_dir : canonical;
      return d;
    }
  }
  return 0;
}

}  // namespace pc
