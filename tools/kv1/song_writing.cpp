/*
 * Breaks note lengths into the player's values, counts what a song holds and writes songs to disk.
 * WriteSong and WriteSongs follow one order: encode each song, put the complete files in place,
 * then report each one and look up its DOS name. Encoding comes first so that a song that cannot
 * be encoded stops the run before an output is touched. The report and the alias warning come last
 * because they speak of files that are there.
 */
#include "song_writing.h"

#include <cstdio>
#include <set>

#include "host/files/folder_of.h"
#include "kv1/symbols.h"
#include "pc/dos_names.h"
#include "player_session.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

// Longest first, as LengthsOf takes each value as often as it fits before going on to the next.
constexpr kv1::Length kValues[] = {kv1::Length::kWhole,     kv1::Length::kHalf,
                                   kv1::Length::kQuarter,   kv1::Length::kEighth,
                                   kv1::Length::kSixteenth, kv1::Length::kThirtySecond};

// A failure to encode becomes a ConvertError that names the output; the cause's own text is
// dropped.
kv1::Bytes BytesOf(const std::filesystem::path& path, const kv1::Song& song) {
  try {
    return kv1::SongFileBytes(song);
  } catch (const std::exception&) {
    throw ConvertError(path.string() + ": cannot write it");
  }
}

void TellWritten(const std::filesystem::path& path, const kv1::Song& song,
                 const std::string& what) {
  const SongCount count = SongCounts(song);
  std::printf("%s: %s, %zu %s, %zu notes\n", path.string().c_str(), what.c_str(), count.pages,
              count.pages == 1 ? "page" : "pages", count.notes);
}

// The DOS name a written file is listed by depends on its folder's other
// entries, so it is looked up once the file is there.
void WarnOfAlias(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::optional<std::string> valid = pc::ValidDosName(name);
  for (const pc::DosDirEntry& e : pc::ListDosDirectory(host::FolderOf(path))) {
    if (e.host_name != name) continue;
    // The warning also comes for a valid name that is listed under another one.
    if (!valid || e.dos_name != *valid) {
      std::fprintf(stderr,
                   "kv1: warning: %s: no DOS 8.3 name: the player's file chooser shows it as %s\n",
                   path.string().c_str(), e.dos_name.c_str());
    }
    return;
  }
}

}  // namespace

std::vector<kv1::Length> LengthsOf(int units) {
  std::vector<kv1::Length> lengths;
  if (units <= 0 || units % kv1::UnitsOf(kv1::Length::kThirtySecond) != 0) return lengths;
  for (kv1::Length value : kValues) {
    // A length of 36 gives a quarter (24) and an eighth (12); 192 gives two wholes, since no value
    // is longer than 96.
    while (units >= kv1::UnitsOf(value)) {
      lengths.push_back(value);
      units -= kv1::UnitsOf(value);
    }
  }
  return lengths;
}

// False for 36, which needs two values, and for lengths LengthsOf refuses, such as 0.
bool IsSingleLength(int units) { return LengthsOf(units).size() == 1; }

SongCount SongCounts(const kv1::Song& song) {
  std::set<int> pages;
  SongCount count;
  for (const kv1::Record& r : song.records) {
    // The set counts each page once, and a page without records not at all.
    pages.insert(r.page);
    count.notes += kv1::IsNote(r.glyph);
  }
  count.pages = pages.size();
  return count;
}

bool HasNumber(const std::string& pattern) { return pattern.find("%d") != std::string::npos; }

// Replaces the first %d alone and leaves other percent signs as they are, since the pattern is no
// printf format: "a%d.kv1" with 3 gives "a3.kv1".
std::string NumberedName(const std::string& pattern, long long n) {
  const auto at = pattern.find("%d");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + std::to_string(n) + pattern.substr(at + 2);
}

std::string TooManySongs(std::size_t songs, const std::string& name) {
  const std::string stem = std::filesystem::path(name).stem().string();
  const std::string pattern = (std::filesystem::path(name).parent_path() /
                               (stem + "%d" + std::filesystem::path(name).extension().string()))
                                  .string();
  return "it makes " + std::to_string(songs) + " songs of at most " +
         std::to_string(kv1::kLastPage) + " pages: an output name with %d (" + pattern +
         ") writes them numbered from 1";
}

void WriteSong(const std::filesystem::path& path, const kv1::Song& song, const std::string& what) {
  WriteWholeFile(path, BytesOf(path, song));
  TellWritten(path, song, what);
  WarnOfAlias(path);
}

void WriteSongs(const std::string& pattern, const std::vector<kv1::Song>& songs,
                const std::string& what, const std::string& where) {
  if (!HasNumber(pattern)) {
    // Without %d there is room for exactly one song, so an empty list is refused here too.
    if (songs.size() != 1) throw ConvertError(where + ": " + TooManySongs(songs.size(), pattern));
    WriteSong(pattern, songs[0], what);
    return;
  }
  std::vector<std::filesystem::path> paths;
  std::vector<kv1::Bytes> bytes;
  for (std::size_t i = 0; i < songs.size(); ++i) {
    paths.emplace_back(NumberedName(pattern, static_cast<long long>(i + 1)));
    bytes.push_back(BytesOf(paths.back(), songs[i]));
  }
  {
    WholeOutputs outputs(paths);
    for (std::size_t i = 0; i < songs.size(); ++i) outputs.write(i, bytes[i]);
    outputs.put_in_place();
  }
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const std::string part = songs.size() == 1 ? what
                                               : what + ", song " + std::to_string(i + 1) + " of " +
                                                     std::to_string(songs.size());
    TellWritten(paths[i], songs[i], part);
    WarnOfAlias(paths[i]);
  }
}

}  // namespace kv1tool
