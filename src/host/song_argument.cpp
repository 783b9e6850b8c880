/*
 * Checks a song file named by the user and works out the keystrokes that open it in the program's
 * own file chooser. RefusedSong tests the file itself, FreeDrive finds a letter for its folder,
 * and KeysToOpenSong writes a key script as text and has it parsed into commands. The script types
 * the root of the song's drive, so that drive must have the song's folder as its root by the time
 * the keys are played.
 */
#include "host/song_argument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <utility>
#include <variant>

#include "kv1/record.h"
#include "pc/dos_names.h"
#include "pc/services/dos_search.h"

namespace host {
namespace {

// The DOS names the chooser lists in a folder, as its directory search finds
// them: regular files, no hidden ones, matching *.KV1; sorted bytewise.
std::vector<std::string> ListedSongs(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (pc::DosSearchMatch& match : pc::SearchDosDirectory(folder, "*.KV1", false)) {
    names.push_back(std::move(match.dos_name));
  }
  // The number of Down presses is counted from this order, so it has to agree with the order the
  // chooser shows.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool HasSongExtension(std::string_view path) {
  constexpr std::string_view kExtension = ".kv1";
  // Guards the subtraction below, which would wrap around for a shorter path.
  if (path.size() < kExtension.size()) return false;
  const std::string_view tail = path.substr(path.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

int FreeDrive(const DriveRoots& roots) {
  // Drive numbers start at 1 and the array at 0: 26 looks at roots[25], which is Z. With only Z
  // taken the answer is 25, Y.
  for (int drive = 26; drive >= 4; --drive) {
    if (!roots[drive - 1]) return drive;
  }
  return 0;
}

std::optional<std::string> RefusedSong(const std::filesystem::path& song) {
  const std::string name = song.string();
  struct stat info {};
  if (::stat(song.c_str(), &info) != 0) return name + ": " + std::strerror(errno);
  // Tested before the open, because opening a FIFO for reading would block until something writes
  // to it.
  if (!S_ISREG(info.st_mode)) return name + ": no song file (not a regular file)";
  const int fd = ::open(song.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return name + ": " + std::strerror(errno);
  std::array<std::uint8_t, kv1::kRecordBytes> bytes{};
  std::size_t got = 0;
  // A read may return fewer bytes than asked for or be interrupted, so it is repeated until the
  // record is full or the file ends. A file shorter than one record leaves got below the full size
  // and is refused below.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  kv1::Record record;
  kv1::DecodeRecord(bytes.data(), got, record);
  if (got != bytes.size() || !kv1::IsHeadRecord(record))
    return name + ": not a KV1 song (its first record is no head)";
  return std::nullopt;
}

std::optional<std::vector<ScriptCommand>> KeysToOpenSong(const std::filesystem::path& own_directory,
                                                         int song_drive,
                                                         const std::filesystem::path& song) {
  // Made absolute first, since a bare "SONG.KV1" has an empty parent path.
  const std::filesystem::path folder = std::filesystem::absolute(song).parent_path();
  const std::optional<pc::DosDirEntry> entry = pc::FindHostEntry(folder, song.filename().string());
  if (!entry) return std::nullopt;
  const std::vector<std::string> listed = ListedSongs(folder);
  const auto at = std::find(listed.begin(), listed.end(), entry->dos_name);
  if (at == listed.end()) return std::nullopt;

  std::ostringstream text;
  text << "key space\nwait 2\nkey space\nwait 1\n"   // the start pauses
       << "key alt-f\nwait 1\nkey enter\nwait 1\n";  // FEATURES, OPEN
  // With songs listed the pointer starts on the first; typing needs the
  // directory line.
  if (!ListedSongs(own_directory).empty()) text << "key tab\nwait 1\n";
  // song_drive must be 1 to 26: 26 types "Z:\". FreeDrive's 0 for no free letter would give '@',
  // so a caller has to deal with it beforehand.
  text << "type " << static_cast<char>('A' + song_drive - 1) << ":\\\nkey enter\nwait 1\n";
  // Down on the last line turns the list to the next twelve.
  for (auto i = listed.begin(); i != at; ++i) text << "key down\n";
  // The third song in the list is reached with two Downs, the first with none, and then opened by
  // this Enter.
  text << "key enter\n";
  std::istringstream in(text.str());
  auto parsed = ParseKeyScript(in, "the song's keys");
  auto* commands = std::get_if<std::vector<ScriptCommand>>(&parsed);
  if (commands == nullptr) return std::nullopt;
  return std::move(*commands);
}

}  // namespace host
