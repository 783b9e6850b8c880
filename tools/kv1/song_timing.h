#pragma once
// A song played by the player on the virtual clock, its notes taken down:
// the one timing every conversion and report uses.

#include <filesystem>
#include <vector>

#include "note_capture.h"

namespace kv1tool {

// Times count from the timer tick on which the first element starts: PLAY
// comes at a moment of its own, so the first element may start a little
// after that tick and end on a later one, and every later element starts on
// a tick (a MIDI file's beats then fall on them).
struct SongTiming {
  int tempo = 0;                  // the song's tempo, as the heading shows it
  std::vector<PlayedNote> notes;  // times from that tick
  pc::Cycles length = 0;          // to the end of the last element
  // From PLAY to that tick: page 1 drawn, the marks set.
  pc::Cycles lead_in = 0;
  int last_page = 1;
};

SongTiming TimeSong(const std::filesystem::path& song, const std::filesystem::path& fonts);

}  // namespace kv1tool
