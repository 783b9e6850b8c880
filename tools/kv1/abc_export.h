#pragma once
// A song as an ABC tune (ABC 2.1): its header with the meter, unit,
// tempo, key and clef; a line of music a staff, with the accidentals the
// staff shows, bar lines, ties, triplets and inline changes of meter, key
// and clef; the lyrics in a w: line under each.

#include <filesystem>
#include <string>

#include "written_score.h"

namespace kv1tool {

std::string AbcTuneText(const WrittenScore& score);
// Throws when the file cannot be written.
void WriteAbcFile(const std::filesystem::path& path, const WrittenScore& score);

}  // namespace kv1tool
