/*
 * Builds the report as one string, a line at a time, from a single reading of the file. The key
 * signature found near the top is used again further down, where it decides how each track's range
 * fits the staves. The melody track picked from the track facts gets the star and also decides
 * whose changes of key and meter end the report. In a file timed in frames the tempo map is left
 * out and a track with notes is marked as one that cannot convert.
 */
#include "midi_info.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/midi/smf_file.h"
#include "midi_beat.h"
#include "midi_import.h"
#include "midi_signatures.h"

namespace kv1tool {
namespace {

// A long tempo map, or list of changes of key and meter, is cut here.
constexpr std::size_t kTemposListed = 8;
constexpr std::size_t kChangesListed = 8;

// Only 1 takes the singular, so an empty file reads "0 tracks".
std::string Plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Key 60 gives 60 % 12 = 0, a C, and octave 60 / 12 - 1 = 4: "60 (C4)". The key must not be
// negative, as it indexes the names.
std::string KeyName(int key) {
  static const char* const kNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                       "F#", "G",  "G#", "A",  "A#", "B"};
  return std::to_string(key) + " (" + kNames[key % 12] + std::to_string(key / 12 - 1) + ")";
}

// A number of beats as few digits as it needs: 1, 33.5, 2.25.
std::string Beats(double beats) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", beats);
  // Two decimals are always printed, so stripping zeros stops at the point at the latest: 100.00
  // becomes "100." and then "100", not "1".
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Microseconds a quarter note turned into a rate: 500000 gives 60e6 / 500000 = 120.00.
std::string Tempo(std::uint32_t us_per_quarter) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f quarter notes a minute (a beat of %u us)",
                60e6 / us_per_quarter, us_per_quarter);
  return text;
}

// Flats come in negative and are shown by their count: -3 is "3 flats". A file without a signature
// and one that states no accidentals both arrive as 0 and read "none".
std::string SignatureOf(int sharps) {
  if (sharps == 0) return "none";
  return sharps > 0 ? Plural(sharps, "sharp", "sharps") : Plural(-sharps, "flat", "flats");
}

// The set yields the channels in ascending order. The drums remark needs every note on the drum
// channel, so a mixed track goes without it. Call it for tracks with notes only: with none, 0
// equals 0 and the remark would appear.
std::string ChannelsOf(const MidiTrackFacts& track) {
  std::string text = track.channels.size() == 1 ? "channel " : "channels ";
  bool first = true;
  for (int c : track.channels) {
    if (!first) text += ", ";
    text += std::to_string(c);
    first = false;
  }
  if (track.drum_notes == track.notes) text += " (drums)";
  return text;
}

// No shift means that the range is wider than the reach, so the reach of the file's own key is
// quoted to show by how much.
std::string HowItConverts(const MidiTrackFacts& track, int sharps) {
  const std::optional<int> shift = TransposeIntoReach(track.lowest, track.highest, sharps);
  if (!shift) {
    const KeyReach reach = ReachOf(sharps);
    return "wider than the keys the staves show (" + std::to_string(reach.lowest) + " to " +
           std::to_string(reach.highest) + "): converts with notes moved by octaves";
  }
  if (*shift == 0) return "converts as it is";
  return "converts with --transpose " + std::to_string(*shift);
}

// Each change of meter or key after the first, as the import takes them,
// in time order: "tick 2880, bar 3: time signature 2/4".
std::vector<std::string> ChangesOf(const host::SmfFile& smf, int track) {
  const MidiSignatures signatures = SignaturesOf(smf, track);
  // Meters and keys come as two lists; one common type lets them be sorted together.
  struct Change {
    std::uint64_t tick = 0;
    std::string what;
  };
  std::vector<Change> changes;
  // Entry 0 holds from the start and is no change. An empty list passes through the loop
  // untouched.
  for (std::size_t i = 1; i < signatures.meters.size(); ++i) {
    const MidiMeter& m = signatures.meters[i];
    changes.push_back(
        {m.tick, "time signature " + std::to_string(m.beats) + "/" + std::to_string(m.beat_value)});
  }
  for (std::size_t i = 1; i < signatures.keys.size(); ++i) {
    const MidiKey& k = signatures.keys[i];
    changes.push_back({k.tick, "key signature " + SignatureOf(k.sharps)});
  }
  // Stable, so that at one tick the meter, added first, stays before the key.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.tick < b.tick; });
  std::vector<std::string> lines;
  for (const Change& c : changes) {
    std::string where = "tick " + std::to_string(c.tick);
    // Bars only where there are bar lines: in beats, with a meter.
    if (!smf.division.in_frames() && !signatures.meters.empty()) {
      where += ", bar " +
               std::to_string(BarAt(signatures.meters, c.tick, smf.division.ticks_per_quarter()));
    }
    lines.push_back(where + ": " + c.what);
  }
  return lines;
}

}  // namespace

std::string MidiReport(const std::filesystem::path& midi) {
  const host::SmfFile smf = ReadMidiFile(midi);
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };

  line(midi.string() + ": a Standard MIDI File of format " + std::to_string(smf.format) + ", " +
       Plural(static_cast<long long>(smf.tracks.size()), "track", "tracks"));
  const bool frames = smf.division.in_frames();
  if (frames) {
    line("division: " + std::to_string(smf.division.frames_per_second()) + " frames a second, " +
         std::to_string(smf.division.ticks_per_frame()) +
         " ticks a frame (time in frames, not beats: no track converts)");
  } else {
    line("division: " + std::to_string(smf.division.ticks_per_quarter()) +
         " pulses a quarter note");
  }
  const int sharps = SharpsOf(smf);
  line("key signature: " + SignatureOf(sharps));

  // The tempo map: each tempo event that changes the tempo.
  struct Change {
    std::uint64_t tick = 0;
    std::uint32_t us = 0;
  };
  std::vector<Change> tempos;
  // Tempo events count from whichever track they are in, merged by time.
  for (const host::SmfPlacedEvent& p : host::SmfEventsInTimeOrder(smf)) {
    if (!p.event->is_meta(host::kSmfMetaTempo)) continue;
    const std::optional<std::uint32_t> us = host::SmfTempoOf(*p.event);
    if (!us) continue;
    // Of tempos at one tick the last holds.
    if (!tempos.empty() && tempos.back().tick == p.event->tick) tempos.pop_back();
    // Compared after the removal above, with the tempo before that tick. With 500000 at tick 0,
    // then 600000 and 500000 both at tick 960, the 600000 is dropped and the second 500000 changes
    // nothing, so one tempo is left.
    if (tempos.empty() || tempos.back().us != *us) tempos.push_back({p.event->tick, *us});
  }
  if (!frames) {
    const std::uint32_t first = tempos.empty() ? host::kSmfDefaultUsPerQuarter : tempos[0].us;
    const std::string song_tempo = std::to_string(TempoOfBeat(first));
    if (tempos.size() <= 1) {
      line("tempo map: " + Tempo(first) + (tempos.empty() ? " by default" : "") + ", tempo " +
           song_tempo + " in a song");
    } else {
      line("tempo map: " + std::to_string(tempos.size()) +
           " tempos; a song keeps the first, tempo " + song_tempo);
      // A double keeps the fraction of a beat, and beats count from 1: tick 720 at 480 pulses is
      // 1.5 + 1, "2.5". A beat here is a quarter note whatever the meter.
      const double ticks = smf.division.ticks_per_quarter();
      for (std::size_t i = 0; i < tempos.size() && i < kTemposListed; ++i) {
        line("  beat " + Beats(static_cast<double>(tempos[i].tick) / ticks + 1) + ": " +
             Tempo(tempos[i].us));
      }
      if (tempos.size() > kTemposListed) {
        line("  and " + std::to_string(tempos.size() - kTemposListed) + " more");
      }
    }
  }

  const std::vector<MidiTrackFacts> tracks = TrackFactsOf(smf);
  const int melody = MelodyTrack(tracks);
  line("tracks (* the default, the melody):");
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const MidiTrackFacts& f = tracks[t];
    // A melody of 0 matches no track, since t + 1 starts at 1, so no line is starred.
    std::string text = static_cast<int>(t) + 1 == melody ? "* " : "  ";
    text += "track " + std::to_string(t + 1) + " " +
            (f.name.empty() ? "(no name)" : "\"" + f.name + "\"");
    // Without notes the lowest and highest keys mean nothing, so the line ends before they are
    // used.
    if (f.notes == 0) {
      line(text + ": no notes");
      continue;
    }
    text += ": " + ChannelsOf(f) + ", " + Plural(f.notes, "note", "notes") + ", keys " +
            KeyName(f.lowest) + " to " + KeyName(f.highest) + ", " +
            (f.overlapping ? "notes overlap" : "one voice") + ", ";
    text += frames ? "cannot convert" : HowItConverts(f, sharps);
    line(text);
  }

  // A melody of 0 asks for the signatures of every track, which the heading below has to say as
  // well.
  const std::vector<std::string> changes = ChangesOf(smf, melody);
  if (!changes.empty()) {
    // Of the tracks the import takes them from by default.
    const std::string of = melody == 0   ? "every track"
                           : melody == 1 ? "track 1"
                                         : "tracks 1 and " + std::to_string(melody);
    line("changes of key and meter (of " + of + "):");
    for (std::size_t i = 0; i < changes.size() && i < kChangesListed; ++i) line("  " + changes[i]);
    if (changes.size() > kChangesListed) {
      line("  and " + std::to_string(changes.size() - kChangesListed) + " more");
    }
  }
  return out;
}

}  // namespace kv1tool
