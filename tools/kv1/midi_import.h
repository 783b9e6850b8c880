#pragma once
// `kv1 convert melody.mid MELODY.KV1`: the notes of one track or channel of
// a Standard MIDI File as a one-voice song, each length quantised to the
// nearest the player's notes can hold, rests between them, the tempo and
// the key and time signatures from the file. Of a chord only its top note
// is kept, with a warning.

#include <filesystem>
#include <optional>

namespace kv1tool {

struct MidiChoice {
  std::optional<int> track;    // from 1
  std::optional<int> channel;  // 1 to 16
};

// Throws ConvertError naming the file and why.
void ImportMidi(const std::filesystem::path& midi, const std::filesystem::path& song,
                const MidiChoice& choice);

}  // namespace kv1tool
