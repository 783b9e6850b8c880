/*
 * Finds the folder an installed program works from and brings it up to date. The executable's
 * place gives the shared directory, the environment gives the user's folder, and filling copies
 * from the first to the second. Each copy is written in full under a hidden name that carries the
 * process id, then linked or renamed to its real name, so a half-written file does not appear
 * there. Filling stops at the first error and returns it as text.
 */
#include "host/program_home.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "host/files/stale_temporaries.h"
#include "host/files/write_all.h"
#include "host/song_argument.h"

namespace host {
namespace {

constexpr const char* kFontName = "tessary.fon";
constexpr const char* kSounderName = "sounder.txt";
constexpr const char* kFmDevice = "2";

std::optional<std::string> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool IsSongName(const std::filesystem::path& name) {
  const std::string text = name.filename().string();
  return HasSongExtension(text) && !text.starts_with('.');
}

std::string Failed(const std::filesystem::path& path, const std::string& reason) {
  return "cannot fill the program's folder: " + path.string() + ": " + reason;
}

// A hidden temporary beside target with the bytes, on disk; "" or why not.
std::string WriteTemporary(const std::filesystem::path& temporary, const std::string& bytes) {
  // O_TRUNC lets a leftover with the same process id be written over.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::strerror(errno);
  if (const WriteAllResult written = WriteAll(fd, bytes.data(), bytes.size()); written.error != 0) {
    const std::string reason = std::strerror(written.error);
    ::close(fd);
    ::unlink(temporary.c_str());
    return reason;
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    // The text is taken before unlink, which may change errno.
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return reason;
  }
  return "";
}

// The process that wrote a temporary of TemporaryFor(folder / NAME), for a
// NAME this fills the folder with.
std::optional<pid_t> TemporaryOwner(std::string_view name) {
  // The last dash counts, since a song's own name may hold dashes. In ".sounder.txt-4711" it is at
  // index 12, so the target is the 11 characters after the dot and "4711" is read as the process
  // id.
  const std::size_t dash = name.rfind('-');
  if (!name.starts_with('.') || dash == std::string_view::npos) return std::nullopt;
  const std::string target(name.substr(1, dash - 1));
  // Other hidden files that happen to end in a dash and a number get no owner here, so they are
  // not taken for temporaries.
  if (target != kFontName && target != kSounderName && !IsSongName(target)) return std::nullopt;
  return ProcessIdIn(name.substr(dash + 1));
}

std::filesystem::path TemporaryFor(const std::filesystem::path& target) {
  std::string name = ".";
  name += target.filename().string();
  name += '-';
  name += std::to_string(::getpid());
  // It must lie in the target's own folder, because link and rename do not work across file
  // systems.
  return target.parent_path() / name;
}

// The file appears whole, and only if it is not there: a user's own copy,
// or one another start is adding at the same moment, stays.
std::optional<std::string> AddIfMissing(const std::filesystem::path& target,
                                        const std::string& bytes) {
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as present and is left
  // alone.
  if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) return std::nullopt;
  const std::filesystem::path temporary = TemporaryFor(target);
  if (const std::string reason = WriteTemporary(temporary, bytes); !reason.empty()) {
    return Failed(target, reason);
  }
  // Unlike rename, link fails when the target exists, which covers a file that turned up after the
  // check above.
  const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
  const int link_errno = errno;
  ::unlink(temporary.c_str());
  // EEXIST means another start or the user was first, which is as good as success.
  if (!linked && link_errno != EEXIST) return Failed(target, std::strerror(link_errno));
  return std::nullopt;
}

// The installed font in place of whatever stands there.
std::optional<std::string> Refresh(const std::filesystem::path& target, const std::string& bytes) {
  // A missing or unreadable font gives no bytes and so compares unequal, which leads to a fresh
  // copy. An identical one is not rewritten.
  if (FileBytes(target) == bytes) return std::nullopt;
  const std::filesystem::path temporary = TemporaryFor(target);
  if (const std::string reason = WriteTemporary(temporary, bytes); !reason.empty()) {
    return Failed(target, reason);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temporary.c_str());
    return Failed(target, reason);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> InstalledShareDirectory(const std::filesystem::path& exe) {
  std::error_code ec;
  const std::filesystem::path bin = exe.parent_path();
  // A font beside the executable marks a build directory, which needs no folder per user.
  if (std::filesystem::exists(bin / kFontName, ec)) return std::nullopt;
  // For /usr/bin/kivoplay, bin is /usr/bin and share becomes /usr/share/kivoplay.
  const std::filesystem::path share = bin.parent_path() / "share" / "kivoplay";
  if (!std::filesystem::is_regular_file(share / kFontName, ec)) return std::nullopt;
  return share;
}

std::optional<std::filesystem::path> UserProgramDirectory(const Environment& env) {
  // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
  if (const auto data = env("XDG_DATA_HOME"); data && !data->empty() && (*data)[0] == '/') {
    return std::filesystem::path(*data) / "kivoplay";
  }
  std::optional<std::string> home = env("HOME");
  // An empty HOME is treated like an unset one, and the password database is asked instead.
  if (!home || home->empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
      home = user->pw_dir;
    }
  }
  if (!home || home->empty()) return std::nullopt;
  return std::filesystem::path(*home) / ".local" / "share" / "kivoplay";
}

std::optional<std::string> FillUserProgramDirectory(const std::filesystem::path& share,
                                                    const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    return Failed(folder, ec ? ec.message() : "not a folder");
  }
  // What a start killed while filling the folder left behind.
  RemoveStaleTemporaries(folder, TemporaryOwner);
  const auto font = FileBytes(share / kFontName);
  if (!font) return Failed(share / kFontName, "cannot be read");
  if (auto error = Refresh(folder / kFontName, *font)) return error;
  if (auto error = AddIfMissing(folder / kSounderName, kFmDevice)) return error;
  // If share cannot be opened, ec is set and the iterator equals the end, so the body is skipped
  // and the check after the loop reports it.
  for (const auto& entry : std::filesystem::directory_iterator(share, ec)) {
    if (!entry.is_regular_file(ec) || !IsSongName(entry.path().filename())) continue;
    const auto song = FileBytes(entry.path());
    if (!song) return Failed(entry.path(), "cannot be read");
    // Songs added before an error stay, and the next start finds them present and carries on with
    // the rest.
    if (auto error = AddIfMissing(folder / entry.path().filename(), *song)) return error;
  }
  if (ec) return Failed(share, ec.message());
  return std::nullopt;
}

}  // namespace host
