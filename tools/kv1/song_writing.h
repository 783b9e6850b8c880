#pragma once
// What the imports share: lengths broken into the player's note values,
// and the songs written out, one or a numbered run of them.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "abc_key.h"  // KeyIndexOfSharps, which the ABC reader needs too
#include "kv1/score_flow.h"
#include "kv1/writer.h"

namespace kv1tool {

// A length in twenty-fourths of a quarter note as note values, longest
// first; empty when it is no multiple of a thirty-second.
std::vector<kv1::Length> LengthsOf(int units);
// The single value of that length, if there is one.
bool IsSingleLength(int units);

struct SongCount {
  std::size_t pages = 0;
  std::size_t notes = 0;
};
// The pages a song's records stand on, and its notes.
SongCount SongCounts(const kv1::Song& song);

// Whether an output name holds the %d of a number.
bool HasNumber(const std::string& pattern);
// The name with its %d replaced by n (the name itself without one).
std::string NumberedName(const std::string& pattern, long long n);
// Why `songs` songs (more than one) cannot go to the one name given.
std::string TooManySongs(std::size_t songs, const std::string& name);

// Writes the song; one line to standard output tells what was made, and one
// to standard error when the player's file chooser shows it by an alias.
void WriteSong(const std::filesystem::path& path, const kv1::Song& song, const std::string& what);
// Writes the songs all together or none: with %d in the pattern, song i as
// NumberedName(pattern, i) from 1; without, the one song under the pattern.
// More than one song without %d throws ConvertError "WHERE: " and
// TooManySongs.
void WriteSongs(const std::string& pattern, const std::vector<kv1::Song>& songs,
                const std::string& what, const std::string& where);

}  // namespace kv1tool
