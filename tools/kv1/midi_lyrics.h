#pragma once
// The words of a MIDI file as the import sets them under its notes: lyric
// events, or the text events karaoke files hold them in.

#include <string>
#include <vector>

#include "host/midi/smf_file.h"
#include "midi_import.h"

namespace kv1tool {

struct TimedText {
  double at = 0;  // ticks times units_per_pulse
  std::string syllable;
};

// The syllables of the lyric events of the track taken (track from 1; 0,
// of every track for a channel), else of the tracks without notes; a file
// without lyric events has its lyrics in text events, as karaoke files do,
// where a syllable that follows with no space between continues the word.
std::vector<TimedText> LyricsOf(const std::vector<host::SmfPlacedEvent>& events,
                                const std::vector<MidiTrackFacts>& tracks, int track,
                                double units_per_pulse);

}  // namespace kv1tool
