#include "song_timing.h"

#include "midi_beat.h"
#include "player_session.h"
#include "song/song_model.h"

namespace kv1tool {

SongTiming TimeSong(const std::filesystem::path& song, const std::filesystem::path& fonts) {
  NoteCapture capture;
  SessionOptions options;
  options.song = song;
  options.fonts = fonts;
  options.device = 2;
  options.sound = &capture;
  PlayerSession session(options);
  SongTiming timing;
  timing.tempo = SongTempo;
  timing.last_page = session.last_page();
  const pc::Cycles start = session.now();
  capture.begin(start);
  session.play();
  // The ticks' phase from the second element on (the time of the FM writes
  // after each tick is the same), back to the tick of the first.
  const pc::Cycles after_tick = (capture.second() - capture.first()) % kTickCycles;
  const pc::Cycles first = capture.first() - (kTickCycles - after_tick) % kTickCycles;
  for (PlayedNote n : capture.notes()) {
    n.on -= first;
    n.off -= first;
    timing.notes.push_back(n);
  }
  timing.length = capture.last() - first;
  timing.lead_in = first - start;
  return timing;
}

}  // namespace kv1tool
