#include "midi_lyrics.h"

#include <cstdint>

namespace kv1tool {
namespace {

// A lyric or text event's text as a syllable: printable, without the
// spaces around it or a karaoke file's line marks (a slash or backslash).
std::string SyllableOf(const std::vector<std::uint8_t>& data) {
  std::string text;
  for (std::uint8_t c : data) {
    const char shown = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : c >= 0x80 ? '?' : ' ';
    if (shown == ' ' && (text.empty() || text.back() == ' ')) continue;
    text += shown;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && (text.front() == '/' || text.front() == '\\' || text.front() == ' ')) {
    text.erase(0, 1);
  }
  return text;
}

}  // namespace

std::vector<TimedText> LyricsOf(const std::vector<host::SmfPlacedEvent>& events,
                                const std::vector<MidiTrackFacts>& tracks, int track,
                                double units_per_pulse) {
  bool lyric_events = false;
  for (const host::SmfPlacedEvent& p : events)
    lyric_events = lyric_events || p.event->is_meta(host::kSmfMetaLyric);
  const std::uint8_t type = lyric_events ? host::kSmfMetaLyric : host::kSmfMetaText;
  const auto gather = [&](bool ours) {
    std::vector<TimedText> lyrics;
    bool word_ended = true;
    for (const host::SmfPlacedEvent& p : events) {
      const host::SmfEvent& e = *p.event;
      const int t = static_cast<int>(p.track) + 1;
      if (!e.is_meta(type)) continue;
      if (ours ? track != 0 && t != track
               : tracks[p.track].notes != 0 || (type == host::kSmfMetaText && t == 1)) {
        continue;
      }
      if (type == host::kSmfMetaText && !e.data.empty() && e.data[0] == '@')
        continue;  // karaoke headings
      std::string syllable = SyllableOf(e.data);
      // A text of words is a title or remark (abc2midi names its lyric track
      // so): a karaoke file sends a syllable at a time.
      if (type == host::kSmfMetaText && syllable.find(' ') != std::string::npos) continue;
      if (type == host::kSmfMetaText) {
        const bool starts_word =
            e.data.empty() || e.data[0] == ' ' || e.data[0] == '/' || e.data[0] == '\\';
        if (!starts_word && !word_ended && !lyrics.empty() &&
            lyrics.back().syllable.back() != '-') {
          lyrics.back().syllable += '-';
        }
        word_ended = syllable.empty() || e.data.back() == ' ';
      }
      if (syllable.empty()) continue;
      lyrics.push_back({static_cast<double>(e.tick) * units_per_pulse, syllable});
    }
    return lyrics;
  };
  std::vector<TimedText> lyrics = gather(true);
  if (lyrics.empty()) lyrics = gather(false);
  return lyrics;
}

}  // namespace kv1tool
