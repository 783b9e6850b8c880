#include "midi_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "host/midi/smf_reader.h"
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
// Far more than a melody's file holds: a larger file is not read into memory.
constexpr std::uint64_t kLargestFileBytes = 64ull << 20;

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

std::string Why(int error) { return std::strerror(error != 0 ? error : EIO); }

// The file's bytes; only a regular file is read, so that a FIFO never
// keeps the tool waiting.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ConvertError(path.string() + ": " + Why(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw ConvertError(path.string() + ": " + Why(errno));
  if (!S_ISREG(st.st_mode)) throw ConvertError(path.string() + ": not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kLargestFileBytes) {
    throw ConvertError(path.string() +
                       ": larger than 64 MiB, more than a melody's MIDI file holds");
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ConvertError(path.string() + ": " + Why(errno));
    if (n == 0) break;  // it shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

host::SmfFile ReadFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  try {
    return host::ReadSmf(bytes);
  } catch (const host::SmfRefusal& refusal) {
    if (refusal.not_smf()) throw ConvertError(path.string() + ": not a Standard MIDI File");
    throw ConvertError(path.string() + ": " + refusal.what());
  }
}

FileFacts ReadFacts(const std::filesystem::path& path, const MidiChoice& choice) {
  const host::SmfFile smf = ReadFile(path);
  if (smf.division.in_frames()) {
    throw ConvertError(path.string() + ": its time is in frames, not beats");
  }
  const int track_count = static_cast<int>(smf.tracks.size());
  for (int t = 0; t < track_count; ++t) {
    if (const std::uint64_t missing = smf.tracks[static_cast<std::size_t>(t)].bytes_missing) {
      std::fprintf(stderr,
                   "kv1: %s: warning: the file ends %llu %s before the end of track %d; what is "
                   "there is read\n",
                   path.string().c_str(), static_cast<unsigned long long>(missing),
                   missing == 1 ? "byte" : "bytes", t + 1);
    }
  }
  // Every track's events as they sound, the tracks numbered from 1.
  const std::vector<host::SmfPlacedEvent> events = host::SmfEventsInTimeOrder(smf);
  FileFacts facts;
  // Which track: the one asked for, or the first with notes.
  std::map<int, int> notes_of_track;
  for (const host::SmfPlacedEvent& p : events) {
    if (p.event->is_note_on()) ++notes_of_track[static_cast<int>(p.track) + 1];
  }
  int track = 0;
  if (choice.track) {
    if (*choice.track > track_count) {
      throw ConvertError(path.string() + ": it has " + std::to_string(track_count) +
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
  const double units_per_pulse = static_cast<double>(kBeatUnits) / smf.division.ticks_per_quarter();
  for (const host::SmfPlacedEvent& p : events) {
    const host::SmfEvent& e = *p.event;
    const double t = static_cast<double>(e.tick) * units_per_pulse;
    if (e.is_meta(host::kSmfMetaTempo) && e.data.size() >= 3) {
      const double us = (e.data[0] << 16) | (e.data[1] << 8) | e.data[2];
      if (!tempo_seen) {
        facts.us_per_quarter = us;
      } else if (us != facts.us_per_quarter) {
        ++facts.tempo_changes;
      }
      tempo_seen = true;
    } else if (e.is_meta(host::kSmfMetaTimeSignature) && e.data.size() >= 2 && !meter_seen) {
      meter_seen = true;
      const int num = e.data[0];
      const int den_power = e.data[1];
      if (num > 0 && den_power <= 5) facts.bar_units = num * 4 * kBeatUnits / (1 << den_power);
    } else if (e.is_meta(host::kSmfMetaKeySignature) && e.data.size() >= 2 && !key_seen) {
      key_seen = true;
      facts.sharps = std::clamp(static_cast<int>(static_cast<std::int8_t>(e.data[0])), -7, 7);
    }
    const bool ours = choice.channel ? (e.is_channel() && e.channel() + 1 == *choice.channel)
                                     : static_cast<int>(p.track) + 1 == track;
    if (!ours || !e.is_channel()) continue;
    const int key = e.data[0];
    if (e.is_note_on()) {
      if (down.count(key) != 0) {
        HeardNote n = down[key];
        n.off = t;
        facts.notes.push_back(n);
      }
      down[key] = {key, t, t};
    } else if (e.is_note_off() && down.count(key) != 0) {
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
