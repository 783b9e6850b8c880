#pragma once
// A song's played notes as a Standard MIDI File (format 0): channel 1, the
// player's velocity, each time from the virtual clock, over a tempo map of
// the song's own beat.

#include <filesystem>

#include "song_timing.h"

namespace kv1tool {

// Throws ConvertError when the file cannot be written.
void WriteMidiFile(const std::filesystem::path& path, const SongTiming& timing);

}  // namespace kv1tool
