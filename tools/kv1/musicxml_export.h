#pragma once
// A song as a MusicXML score (partwise, version 3.1): a part of one voice,
// a measure a bar, the clef, key and meter and their changes, each note
// spelt as the staff shows it, ties, triplets, rests, lyrics, the tempo,
// and a new system at each staff and a new page at each page, as the
// player lays it out.

#include <filesystem>
#include <string>

#include "written_score.h"

namespace kv1tool {

std::string MusicXmlText(const WrittenScore& score);
// Throws when the file cannot be written.
void WriteMusicXmlFile(const std::filesystem::path& path, const WrittenScore& score);

}  // namespace kv1tool
