#pragma once
// `kv1 info FILE.mid`: what a MIDI file holds as the import sees it: its
// format, division, key signature and tempo map, a line a track with its
// notes, their keys, and how it converts, the default choice marked, and
// the changes of key and meter the default choice is laid out with.

#include <filesystem>
#include <string>

namespace kv1tool {

// The report, one fact a line. Throws ConvertError for a file that is no
// Standard MIDI File.
std::string MidiReport(const std::filesystem::path& midi);

}  // namespace kv1tool
