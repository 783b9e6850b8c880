#include "midi_import.h"

#include <smf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "kv1/score_flow.h"
#include "midi_beat.h"
#include "player_session.h"
#include "song_writing.h"

namespace kv1tool {
namespace {

constexpr int kBeatUnits = kv1::kQuarterUnits;
constexpr int kGridUnits = 3;  // a thirty-second note
constexpr int kLowestKey = 32;
constexpr int kHighestKey = 89;
constexpr int kTripletNotes = 3;
// Farther than 25 pages of whole notes reach: such a file is no melody a
// song can hold.
constexpr double kFarthestUnits = 25.0 * 3 * 32 * 4 * kBeatUnits;

struct SmfDeleter {
  void operator()(smf_t* smf) const { smf_delete(smf); }
};

struct HeardNote {
  int key = 0;
  double on = 0;  // in twenty-fourths of a quarter note
  double off = 0;
};

struct FileFacts {
  std::vector<HeardNote> notes;
  double us_per_quarter = 500000;  // the file default
  int tempo_changes = 0;
  int bar_units = 0;  // no bar lines without a time signature
  int sharps = 0;
  int chords = 0;
  std::string source;  // "track 2" or "channel 3"
};

bool IsMeta(const smf_event_t* e, int type) {
  return e->midi_buffer_length >= 3 && e->midi_buffer[0] == 0xFF && e->midi_buffer[1] == type;
}

int Channel(const smf_event_t* e) { return (e->midi_buffer[0] & 0x0F) + 1; }
bool IsNoteOn(const smf_event_t* e) {
  return e->midi_buffer_length >= 3 && (e->midi_buffer[0] & 0xF0) == 0x90 && e->midi_buffer[2] > 0;
}
bool IsNoteOff(const smf_event_t* e) {
  return e->midi_buffer_length >= 3 &&
         ((e->midi_buffer[0] & 0xF0) == 0x80 ||
          ((e->midi_buffer[0] & 0xF0) == 0x90 && e->midi_buffer[2] == 0));
}

FileFacts ReadFacts(const std::filesystem::path& path, const MidiChoice& choice) {
  std::unique_ptr<smf_t, SmfDeleter> smf(smf_load(path.c_str()));
  if (!smf) throw ConvertError(path.string() + ": not a Standard MIDI File");
  if (smf->ppqn <= 0) throw ConvertError(path.string() + ": its time is in frames, not beats");
  FileFacts facts;
  // Which track: the one asked for, or the first with notes.
  std::map<int, int> notes_of_track;
  smf_rewind(smf.get());
  while (smf_event_t* e = smf_get_next_event(smf.get())) {
    if (IsNoteOn(e)) ++notes_of_track[e->track_number];
  }
  int track = 0;
  if (choice.track) {
    if (*choice.track > smf->number_of_tracks) {
      throw ConvertError(path.string() + ": it has " + std::to_string(smf->number_of_tracks) +
                         " tracks, no track " + std::to_string(*choice.track));
    }
    track = *choice.track;
    facts.source = "track " + std::to_string(track);
  } else if (choice.channel) {
    facts.source = "channel " + std::to_string(*choice.channel);
  } else if (!notes_of_track.empty()) {
    track = notes_of_track.begin()->first;
    facts.source = "track " + std::to_string(track);
  }
  bool tempo_seen = false;
  bool meter_seen = false;
  bool key_seen = false;
  std::map<int, HeardNote> down;  // by key
  const double units_per_pulse = static_cast<double>(kBeatUnits) / smf->ppqn;
  smf_rewind(smf.get());
  while (smf_event_t* e = smf_get_next_event(smf.get())) {
    const double t = e->time_pulses * units_per_pulse;
    if (IsMeta(e, 0x51) && e->midi_buffer_length >= 6) {
      const double us = (e->midi_buffer[3] << 16) | (e->midi_buffer[4] << 8) | e->midi_buffer[5];
      if (!tempo_seen) {
        facts.us_per_quarter = us;
      } else if (us != facts.us_per_quarter) {
        ++facts.tempo_changes;
      }
      tempo_seen = true;
    } else if (IsMeta(e, 0x58) && e->midi_buffer_length >= 5 && !meter_seen) {
      meter_seen = true;
      const int num = e->midi_buffer[3];
      const int den_power = e->midi_buffer[4];
      if (num > 0 && den_power <= 5) facts.bar_units = num * 4 * kBeatUnits / (1 << den_power);
    } else if (IsMeta(e, 0x59) && e->midi_buffer_length >= 5 && !key_seen) {
      key_seen = true;
      facts.sharps =
          std::clamp(static_cast<int>(static_cast<std::int8_t>(e->midi_buffer[3])), -7, 7);
    }
    const bool ours = choice.channel ? (e->midi_buffer_length >= 1 && e->midi_buffer[0] < 0xF0 &&
                                        Channel(e) == *choice.channel)
                                     : e->track_number == track;
    if (!ours) continue;
    const int key = e->midi_buffer_length >= 2 ? e->midi_buffer[1] : 0;
    if (IsNoteOn(e)) {
      if (down.count(key) != 0) {
        HeardNote n = down[key];
        n.off = t;
        facts.notes.push_back(n);
      }
      down[key] = {key, t, t};
    } else if (IsNoteOff(e) && down.count(key) != 0) {
      HeardNote n = down[key];
      n.off = t;
      facts.notes.push_back(n);
      down.erase(key);
    }
  }
  if (facts.notes.empty()) {
    throw ConvertError(
        path.string() + ": " +
        (facts.source.empty() ? std::string("no notes") : facts.source + " has no notes"));
  }
  // One voice: of notes that start together the top one, and a note ends
  // where the next begins.
  std::sort(facts.notes.begin(), facts.notes.end(), [](const HeardNote& a, const HeardNote& b) {
    return a.on != b.on ? a.on < b.on : a.key > b.key;
  });
  std::vector<HeardNote> voice;
  for (const HeardNote& n : facts.notes) {
    if (!voice.empty() && std::fabs(n.on - voice.back().on) < kGridUnits / 2.0) {
      ++facts.chords;
      if (n.key > voice.back().key) voice.back() = n;
      continue;
    }
    if (!voice.empty() && voice.back().off > n.on) voice.back().off = n.on;
    voice.push_back(n);
  }
  facts.notes = voice;
  return facts;
}

// The nearest length the player's notes hold: a multiple of a thirty-second
// note, or a triplet's eighth or quarter note.
int Quantised(double units, bool allow_triplet) {
  int best = static_cast<int>(std::lround(units / kGridUnits)) * kGridUnits;
  if (allow_triplet) {
    for (int t : {kv1::UnitsOf(kv1::Length::kTriplet), kv1::UnitsOf(kv1::Length::kTriplet) / 2}) {
      if (std::fabs(units - t) < std::fabs(units - best)) best = t;
    }
  }
  return best;
}

struct Spelling {
  int step = 0;
  int alter = 0;
};

Spelling Spell(int key, int sharps) {
  static const int kSharpLetter[] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
  static const int kSharpAlter[] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
  static const int kFlatLetter[] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
  static const int kFlatAlter[] = {0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0};
  const int pc = key % 12;
  const int octave = key / 12 - 1;
  const bool flats = sharps < 0;
  return {7 * octave + (flats ? kFlatLetter[pc] : kSharpLetter[pc]),
          flats ? kFlatAlter[pc] : kSharpAlter[pc]};
}

class Flow {
 public:
  Flow(int bar_units, int sharps) : bar_(bar_units), sharps_(sharps) {}

  void rest(int units, std::size_t source) {
    while (units > 0) {
      const int take = std::min(units, room());
      for (kv1::Length l : LengthsOf(take)) items.push_back({kv1::RestItem(l), "", source});
      advance(take, source);
      units -= take;
    }
  }

  void note(int key, int units, std::size_t source) {
    const Spelling s = Spell(key, sharps_);
    bool first = true;
    while (units > 0) {
      const int take = std::min(units, room());
      const auto lengths = LengthsOf(take);
      for (std::size_t k = 0; k < lengths.size(); ++k) {
        const bool more = k + 1 < lengths.size() || take < units;
        const int group = more ? 1 : first && k == 0 ? 0 : 2;
        items.push_back({kv1::SpelledNoteItem(s.step, s.alter, lengths[k], group), "", source});
      }
      first = false;
      advance(take, source);
      units -= take;
    }
  }

  // A note of a triplet's length: written as the value it is two thirds of.
  void triplet_note(int key, int units, int group, std::size_t source) {
    const Spelling s = Spell(key, sharps_);
    const kv1::Length written = LengthsOf(units * 3 / 2).front();
    items.push_back({kv1::SpelledNoteItem(s.step, s.alter, written, group, units), "", source});
    advance(units, source);
  }

  std::vector<kv1::FlowItem> items;

 private:
  int room() const {
    if (bar_ == 0) return std::numeric_limits<int>::max();
    const int r = bar_ - at_ % bar_;
    return r % kGridUnits == 0 ? r : r + (kGridUnits - r % kGridUnits);
  }
  void advance(int units, std::size_t source) {
    if (bar_ == 0) return;
    const int before = at_ / bar_;
    at_ += units;
    if (at_ / bar_ != before) items.push_back({kv1::BarItem(), "", source});
  }

  int bar_ = 0;
  int sharps_ = 0;
  int at_ = 0;
};

}  // namespace

void ImportMidi(const std::filesystem::path& midi, const std::filesystem::path& song,
                const MidiChoice& choice) {
  const FileFacts facts = ReadFacts(midi, choice);
  const std::string where = midi.string() + ": " + facts.source;
  for (std::size_t i = 0; i < facts.notes.size(); ++i) {
    const HeardNote& n = facts.notes[i];
    if (n.off > kFarthestUnits) {
      throw ConvertError(where + ", note " + std::to_string(i + 1) +
                         ": it ends later than 25 pages of the player's notes could reach");
    }
    if (n.key < kLowestKey || n.key > kHighestKey) {
      char beat[32];
      std::snprintf(beat, sizeof beat, "%.2f", n.on / kBeatUnits + 1);
      throw ConvertError(where + ", note " + std::to_string(i + 1) + " at beat " + beat + ": key " +
                         std::to_string(n.key) + " is outside the player's range (32 to 89)");
    }
  }
  if (facts.chords > 0) {
    std::fprintf(stderr,
                 "kv1: %s: warning: %d notes sounding with a higher one were left out (one voice: "
                 "the top note of each chord)\n",
                 where.c_str(), facts.chords);
  }
  if (facts.tempo_changes > 0) {
    std::fprintf(stderr, "kv1: %s: warning: the tempo changes %d times; the song keeps the first\n",
                 midi.string().c_str(), facts.tempo_changes);
  }
  Flow flow(facts.bar_units, facts.sharps);
  const int triplet = kv1::UnitsOf(kv1::Length::kTriplet);
  double heard_until = 0;
  for (std::size_t i = 0; i < facts.notes.size(); ++i) {
    const HeardNote& n = facts.notes[i];
    const int gap = Quantised(n.on - heard_until, false);
    if (gap > 0) flow.rest(gap, i);
    // A note shorter than the shortest is still a note.
    const int units = std::max(kGridUnits, Quantised(n.off - n.on, true));
    // Three triplet notes in a row without a gap make a triplet.
    if ((units == triplet || units == triplet / 2) && i + 2 < facts.notes.size()) {
      const HeardNote& b = facts.notes[i + 1];
      const HeardNote& c = facts.notes[i + 2];
      const bool joined =
          Quantised(b.on - n.off, false) == 0 && Quantised(c.on - b.off, false) == 0;
      if (joined && Quantised(b.off - b.on, true) == units &&
          Quantised(c.off - c.on, true) == units) {
        flow.triplet_note(n.key, units, 1, i);
        flow.triplet_note(b.key, units, 3, i + 1);
        flow.triplet_note(c.key, units, 3, i + 2);
        heard_until = c.off;
        i += kTripletNotes - 1;
        continue;
      }
    }
    if (units == triplet || units == triplet / 2) {
      flow.triplet_note(n.key, units, 0, i);
    } else {
      flow.note(n.key, units, i);
    }
    heard_until = n.off;
  }
  kv1::FlowOptions options;
  options.clef_per_staff = true;
  options.key = KeyIndexOfSharps(facts.sharps);
  options.tempo = TempoOfBeat(facts.us_per_quarter);
  kv1::Song laid;
  try {
    laid = kv1::LayOutFlow(flow.items, options);
  } catch (const kv1::FlowRefusal& refusal) {
    throw ConvertError(where + ", note " + std::to_string(refusal.source() + 1) + ": " +
                       refusal.what());
  }
  WriteSong(song, laid, "the notes of " + facts.source);
}

}  // namespace kv1tool
