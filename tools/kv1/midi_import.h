#pragma once
// `kv1 convert melody.mid MELODY.KV1`: the notes of one track or channel of
// a Standard MIDI File as a one-voice song, each length quantised to the
// nearest the player's notes can hold, rests between them, the tempo and
// the key and time signatures from the file. Of a chord only its top note
// is kept, with a warning. A melody longer than a song goes to NAME%d.KV1
// as consecutive songs.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/midi/smf_file.h"

namespace kv1tool {

struct MidiChoice {
  std::optional<int> track;    // from 1
  std::optional<int> channel;  // 1 to 16
  int transpose = 0;           // semitones
};

// Throws ConvertError naming the file and why. song may hold one %d, the
// song's number from 1; fonts, the player's font file, places the lyrics.
void ImportMidi(const std::filesystem::path& midi, const std::filesystem::path& song,
                const MidiChoice& choice, const std::filesystem::path& fonts);

// What the import and `kv1 info` share.

// The file as the project's reader takes it; throws ConvertError.
host::SmfFile ReadMidiFile(const std::filesystem::path& path);

inline constexpr int kDrumChannel = 10;

struct MidiTrackFacts {
  std::string name;        // of its first track name event, printable
  std::set<int> channels;  // of its notes, 1 to 16
  int notes = 0;
  int drum_notes = 0;  // on channel 10
  int voiced = 0;      // the notes that start apart, as one voice keeps them
  int lowest = 0;      // keys, when it has notes
  int highest = 0;
  bool overlapping = false;  // a note starts while another sounds
};
std::vector<MidiTrackFacts> TrackFactsOf(const host::SmfFile& smf);

// The melody: of the tracks not on channel 10 (drums) the one with the most
// notes, counting a chord as one (the first of equals); of a file of drums
// alone the drum track with the most; 0 when no track has notes. Tracks
// from 1.
int MelodyTrack(const std::vector<MidiTrackFacts>& tracks);

// The sharps (flats below 0) of the key in force from the start, as the
// signatures of every track give it; 0 without one.
int SharpsOf(const host::SmfFile& smf);
// The key signature of a key moved by semitones: by a fifth for each, the
// one of fewer accidentals; unchanged by whole octaves.
int TransposedSharps(int sharps, int semitones);

// The keys of the player (32 to 89) that a staff shows when spelled in the
// key signature: from the third ledger line below the bass clef to the
// third above the treble.
struct KeyReach {
  int lowest = 0;
  int highest = 0;
  bool holds(int key) const { return key >= lowest && key <= highest; }
};
KeyReach ReachOf(int sharps);

// The smallest transposition that brings keys lowest to highest within
// the reach of the key it makes: whole octaves when they can, else
// semitones; nullopt when the range is wider than the reach.
std::optional<int> TransposeIntoReach(int lowest, int highest, int sharps);

}  // namespace kv1tool
