#include "midi_export.h"

#include <algorithm>
#include <cmath>

#include "host/midi/smf_writer.h"
#include "midi_beat.h"
#include "player_session.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kVelocity = 0x40;
constexpr int kPulsesPerUnit = kWrittenPulsesPerQuarter / kv1::kQuarterUnits;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

int Power2(int n) {
  int p = 0;
  while ((1 << p) < n) ++p;
  return p;
}

host::SmfEvent KeySignature(std::uint64_t tick, int fifths) {
  return host::SmfMetaEvent(tick, host::kSmfMetaKeySignature,
                            {static_cast<std::uint8_t>(fifths), 0});
}

// By tick; at one tick in the order they came.
void SortByTick(std::vector<host::SmfEvent>& events) {
  std::stable_sort(
      events.begin(), events.end(),
      [](const host::SmfEvent& a, const host::SmfEvent& b) { return a.tick < b.tick; });
}

bool Sounds(const WrittenItem& it) {
  return it.kind == WrittenItem::Kind::kNote && !it.tie_start && it.key != 0;
}

// Where the player's clock stands at an item: where the next note it
// sounds starts, less the rests (each its stored ticks) and silent notes
// (a tick less) before that note.
pc::Cycles PlayerTimeAt(const WrittenScore& score, const SongTiming& timing, std::size_t staff,
                        std::size_t item) {
  std::size_t sounded = 0;
  for (std::size_t s = 0; s < staff; ++s) {
    for (const WrittenItem& it : score.staves[s].items) sounded += Sounds(it) ? 1 : 0;
  }
  for (std::size_t i = 0; i < item; ++i) sounded += Sounds(score.staves[staff].items[i]) ? 1 : 0;
  long long ticks_before = 0;
  bool note_found = false;
  for (std::size_t s = staff; s < score.staves.size() && !note_found; ++s) {
    const auto& items = score.staves[s].items;
    for (std::size_t i = s == staff ? item : 0; i < items.size(); ++i) {
      const WrittenItem& it = items[i];
      note_found = it.kind == WrittenItem::Kind::kNote && it.key != 0;
      if (note_found) break;
      if (it.kind == WrittenItem::Kind::kRest) ticks_before += std::max(0, it.ticks);
      if (it.kind == WrittenItem::Kind::kNote) ticks_before += std::max(0, it.ticks - 1);
    }
  }
  const pc::Cycles next = sounded < timing.notes.size() ? timing.notes[sounded].on : timing.length;
  return std::max<pc::Cycles>(0, next - ticks_before * kTickCycles);
}

}  // namespace

void WriteMidiFile(const std::filesystem::path& path, const SongTiming& timing,
                   const WrittenScore& score) {
  const MidiBeat beat = BeatOfTempo(timing.tempo);
  host::SmfFile file;
  file.format = 0;
  file.division =
      host::SmfDivision::TicksPerQuarter(static_cast<std::uint16_t>(beat.pulses_per_quarter));
  host::SmfTrack& track = file.tracks.emplace_back();
  track.events.push_back(host::SmfTempoEvent(0, beat.us_per_quarter));
  // The notes follow one another: each starts where the one before ended or later.
  for (const PlayedNote& n : timing.notes) {
    const auto key = static_cast<std::uint8_t>(n.key);
    track.events.push_back(host::SmfChannelEvent(PulsesAt(n.on), kNoteOn, key, kVelocity));
    track.events.push_back(host::SmfChannelEvent(PulsesAt(n.off), kNoteOff, key, 0));
  }
  // Each key where it changes; before a note starting with it.
  std::vector<host::SmfEvent> keys;
  for (const KeyPoint& k : KeyPointsOf(score)) {
    const long long at = PulsesAt(PlayerTimeAt(score, timing, k.staff, k.item));
    keys.push_back(KeySignature(static_cast<std::uint64_t>(at), k.fifths));
  }
  track.events.insert(track.events.begin() + 1, keys.begin(), keys.end());
  SortByTick(track.events);
  track.end_tick = PulsesAt(timing.length);
  if (track.end_tick < track.events.back().tick) {
    throw ConvertError(path.string() + ": cannot write the MIDI file");
  }
  WriteWholeFile(path, host::EncodeSmf(file));
}

void WriteWrittenMidiFile(const std::filesystem::path& path, const WrittenScore& score) {
  host::SmfFile file;
  file.format = 0;
  file.division = host::SmfDivision::TicksPerQuarter(kWrittenPulsesPerQuarter);
  host::SmfTrack& track = file.tracks.emplace_back();
  auto& events = track.events;
  events.push_back(host::SmfMetaEvent(0, host::kSmfMetaTrackName, Bytes(score.title)));
  events.push_back(host::SmfTempoEvent(
      0, static_cast<std::uint32_t>(std::lround(60e6 / static_cast<double>(score.tempo)))));

  // Where each item starts: written lengths in whole pulses, a stored one
  // that is no symbol's rounded to the nearest pulse.
  std::vector<std::vector<long long>> starts(score.staves.size());
  std::vector<std::vector<long long>> ends(score.staves.size());
  long long at = 0;
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    for (const WrittenItem& it : score.staves[s].items) {
      starts[s].push_back(at);
      if (it.kind == WrittenItem::Kind::kNote || it.kind == WrittenItem::Kind::kRest) {
        at += it.off_value ? std::llround(it.stored_quarters * kWrittenPulsesPerQuarter)
                           : static_cast<long long>(it.units) * kPulsesPerUnit;
      }
      ends[s].push_back(at);
    }
  }
  auto start_of = [&](std::size_t staff, std::size_t item) { return starts[staff][item]; };

  // Meter where it changes, key where it changes.
  int beats = 0;
  int beat_type = 0;
  if (score.has_bar_lines) {
    for (const WrittenBar& bar : BarsOf(score)) {
      if (bar.beats == beats && bar.beat_type == beat_type) continue;
      beats = bar.beats;
      beat_type = bar.beat_type;
      const int clocks = beat_type == 8 && beats % 3 == 0 ? 36 : 96 / beat_type;
      events.push_back(host::SmfMetaEvent(
          static_cast<std::uint64_t>(start_of(bar.staff, bar.items.front())),
          host::kSmfMetaTimeSignature,
          {static_cast<std::uint8_t>(std::min(beats, 255)),
           static_cast<std::uint8_t>(Power2(beat_type)), static_cast<std::uint8_t>(clocks), 8}));
    }
  }
  for (const KeyPoint& k : KeyPointsOf(score)) {
    events.push_back(KeySignature(static_cast<std::uint64_t>(start_of(k.staff, k.item)), k.fifths));
  }

  // The notes: a tie one note of the last tied note's key, as the player
  // sounds it; each syllable where its note starts.
  long long last_off = 0;
  bool tie_open = false;
  long long tie_on = 0;
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const auto& items = score.staves[s].items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const WrittenItem& it = items[i];
      if (it.kind != WrittenItem::Kind::kNote) continue;
      const long long on = start_of(s, i);
      if (!tie_open) tie_on = on;
      if (!it.syllable.empty()) {
        events.push_back(host::SmfMetaEvent(static_cast<std::uint64_t>(on), host::kSmfMetaLyric,
                                            Bytes(it.syllable)));
      }
      if (it.tie_start) {
        tie_open = true;
        continue;
      }
      tie_open = false;
      const long long off = ends[s][i];
      if (it.key == 0) continue;  // silent: the player sounds no pitch
      const auto key = static_cast<std::uint8_t>(it.key);
      events.push_back(
          host::SmfChannelEvent(static_cast<std::uint64_t>(tie_on), kNoteOn, key, kVelocity));
      events.push_back(host::SmfChannelEvent(static_cast<std::uint64_t>(off), kNoteOff, key, 0));
      last_off = std::max(last_off, off);
    }
  }
  // In order of time; at one tick the meter and key first, then syllables
  // and notes as they came: a note's end before the next note's start.
  SortByTick(events);
  track.end_tick = static_cast<std::uint64_t>(last_off);
  if (!events.empty()) track.end_tick = std::max(track.end_tick, events.back().tick);
  WriteWholeFile(path, host::EncodeSmf(file));
}

}  // namespace kv1tool
