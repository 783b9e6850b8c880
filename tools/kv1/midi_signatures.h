#pragma once
// The time and key signatures of a MIDI file as the import takes them, each
// change at its tick, and the bars they make: what `kv1 convert` lays out
// and `kv1 info` lists.

#include <cstdint>
#include <vector>

#include "host/midi/smf_file.h"

namespace kv1tool {

struct MidiMeter {
  std::uint64_t tick = 0;
  int beats = 0;
  int beat_value = 0;  // 4 a quarter note
};
struct MidiKey {
  std::uint64_t tick = 0;
  int sharps = 0;  // flats below 0
};
struct MidiSignatures {
  std::vector<MidiMeter> meters;  // none: no bar lines
  std::vector<MidiKey> keys;
};

// Of the conductor track (the first) and track (from 1; 0 every track): of
// signatures at one tick the last holds, one that changes nothing is passed
// over, and the first of each holds from tick 0.
MidiSignatures SignaturesOf(const host::SmfFile& smf, int track);

// The bar, from 1, tick falls in: bars by the meter in force, a change of
// meter starting a bar at its tick. meters holds one at least.
std::uint64_t BarAt(const std::vector<MidiMeter>& meters, std::uint64_t tick,
                    std::uint64_t ticks_per_quarter);

}  // namespace kv1tool
