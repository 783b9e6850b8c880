#pragma once
// A song as a Standard MIDI File (format 0) on channel 1 at the player's
// velocity: on the written beat, each note and rest at the value its symbol
// shows, with the song's name, meter, key and lyrics; or as the player
// sounds it, each time from the virtual clock over a tempo map of the beat
// the player keeps, with the key where the staves change it.

#include <filesystem>

#include "song_timing.h"
#include "written_score.h"

namespace kv1tool {

// File pulses of a quarter note on the written beat.
inline constexpr int kWrittenPulsesPerQuarter = 480;

// Throw ConvertError when the file cannot be written.
void WriteMidiFile(const std::filesystem::path& path, const SongTiming& timing,
                   const WrittenScore& score);
void WriteWrittenMidiFile(const std::filesystem::path& path, const WrittenScore& score);

}  // namespace kv1tool
