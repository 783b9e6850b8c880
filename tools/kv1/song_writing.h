#pragma once
// What the imports share: lengths broken into the player's note values,
// and the song written out.

#include <filesystem>
#include <string>
#include <vector>

#include "kv1/score_flow.h"
#include "kv1/writer.h"

namespace kv1tool {

// A length in twenty-fourths of a quarter note as note values, longest
// first; empty when it is no multiple of a thirty-second.
std::vector<kv1::Length> LengthsOf(int units);
// The single value of that length, if there is one.
bool IsSingleLength(int units);
// The key signature index of the score layout for sharps (flats below 0).
int KeyIndexOfSharps(int sharps);
// Writes the song; one line to standard output tells what was made.
void WriteSong(const std::filesystem::path& path, const kv1::Song& song, const std::string& what);

}  // namespace kv1tool
