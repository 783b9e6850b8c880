#pragma once
// The beat of a MIDI file and the player's tempo: a quarter note of a
// song at tempo T is stored as 17474 / T timer ticks and sounds one tick
// less, so a MIDI beat of that many ticks keeps a sequencer's beats where
// the player's quarter notes fall.

#include <cstdint>

#include "pc/clock.h"

namespace kv1tool {

inline constexpr int kDefaultTempo = 120;
// File pulses to a timer tick: times to an eighth of a tick (0.43 ms).
inline constexpr int kPulsesPerTick = 8;
inline constexpr pc::Cycles kTickCycles = 4096;

struct MidiBeat {
  int tempo = kDefaultTempo;  // the song's, or the default when it has none
  bool from_song = true;
  int quarter_ticks = 144;  // timer ticks a quarter note sounds
  std::uint32_t us_per_quarter = 0;
  int pulses_per_quarter = 0;
};

// The beat of a song's tempo word; a tempo no quarter note can be stored
// for (below 5 or past 8737) takes the default.
MidiBeat BeatOfTempo(int tempo);
// The tempo whose quarter note sounds nearest to a beat of that many
// microseconds.
int TempoOfBeat(double us_per_quarter);
// A time on the virtual clock in file pulses.
constexpr long long PulsesAt(pc::Cycles t) {
  constexpr pc::Cycles kCyclesPerPulse = kTickCycles / kPulsesPerTick;
  return static_cast<long long>((t + kCyclesPerPulse / 2) / kCyclesPerPulse);
}

}  // namespace kv1tool
