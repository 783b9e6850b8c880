/*
 * Converts between a song's tempo and a MIDI beat by way of the whole timer ticks a quarter note
 * sounds.
 */
#include "midi_beat.h"

#include <cmath>

#include "kv1/score_layout.h"

namespace kv1tool {
namespace {

constexpr int kLowestTempo = 5;
// Here the quotient is 2, leaving one sounding tick; a higher tempo would leave none.
constexpr int kHighestTempo = kv1::kQuarterTickFactor / 2;

double MicrosecondsOfTicks(double ticks) {
  return ticks * static_cast<double>(kTickCycles) * 1e6 / static_cast<double>(pc::kPitInputHz);
}

}  // namespace

MidiBeat BeatOfTempo(int tempo) {
  MidiBeat beat;
  beat.from_song = tempo >= kLowestTempo && tempo <= kHighestTempo;
  beat.tempo = beat.from_song ? tempo : kDefaultTempo;
  // Integer division: tempo 120 gives 145 - 1 = 144 ticks, hence 1152 pulses.
  beat.quarter_ticks = kv1::kQuarterTickFactor / beat.tempo - 1;
  beat.us_per_quarter =
      static_cast<std::uint32_t>(std::lround(MicrosecondsOfTicks(beat.quarter_ticks)));
  beat.pulses_per_quarter = beat.quarter_ticks * kPulsesPerTick;
  return beat;
}

int TempoOfBeat(double us_per_quarter) {
  int best = kDefaultTempo;
  double best_error = 1e300;
  for (int tempo = kLowestTempo; tempo <= kHighestTempo; ++tempo) {
    const double error =
        std::fabs(MicrosecondsOfTicks(kv1::kQuarterTickFactor / tempo - 1) - us_per_quarter);
    // Strictly less, so among tempos with equal ticks, such as 5825 to 8737, the lowest wins.
    if (error < best_error) {
      best_error = error;
      best = tempo;
    }
  }
  return best;
}

}  // namespace kv1tool
