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
#include <set>
#include <tuple>
#include <vector>

#include "host/midi/smf_reader.h"
#include "kv1/score_flow.h"
#include "kv1/score_layout.h"
#include "kv1/symbols.h"
#include "midi_beat.h"
#include "player_session.h"
#include "song_writing.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr int kBeatUnits = kv1::kQuarterUnits;
constexpr int kGridUnits = 3;  // a thirty-second note
constexpr int kLowestKey = 32;
constexpr int kHighestKey = 89;
constexpr int kTripletNotes = 3;
// Farther than 25 pages of whole notes reach: more than a song holds.
constexpr double kFarthestUnits = 25.0 * 3 * 32 * 4 * kBeatUnits;
// A melody of more songs is refused; a staff's columns hold at most as
// many notes and rests as there are columns.
constexpr std::size_t kMostSongs = 99;
constexpr std::size_t kStavesPerSong = 25 * 3;
constexpr std::size_t kItemsPerStaff = kv1::kLastColumn - kv1::kFirstColumn + 1;
constexpr int kMostSemitones = 127;  // as --transpose takes
constexpr std::uint8_t kTrackName = 0x03;
constexpr std::size_t kLongestName = 40;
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

// A note from its note on to its note off (or the next note on of the same
// key); one never released is left out.
struct PairedNote {
  int track = 0;    // from 1
  int channel = 0;  // 1 to 16
  int key = 0;
  std::uint64_t on = 0;  // ticks
  std::uint64_t off = 0;
};

std::vector<PairedNote> PairedNotes(const std::vector<host::SmfPlacedEvent>& events) {
  std::vector<PairedNote> notes;
  std::map<std::tuple<int, int, int>, PairedNote> down;  // by track, channel and key
  for (const host::SmfPlacedEvent& p : events) {
    const host::SmfEvent& e = *p.event;
    if (!e.is_note_on() && !e.is_note_off()) continue;
    const int track = static_cast<int>(p.track) + 1;
    const int channel = e.channel() + 1;
    const int key = e.data[0];
    const auto held = down.find({track, channel, key});
    if (held != down.end()) {
      held->second.off = e.tick;
      notes.push_back(held->second);
      down.erase(held);
    }
    if (e.is_note_on()) down[{track, channel, key}] = {track, channel, key, e.tick, e.tick};
  }
  return notes;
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

FileFacts ReadFacts(const std::filesystem::path& path, const MidiChoice& choice) {
  const host::SmfFile smf = ReadMidiFile(path);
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
  // Which track: the one asked for, or the melody.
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
  } else {
    track = MelodyTrack(TrackFactsOf(smf));
    if (track != 0) facts.source = "track " + std::to_string(track);
  }
  bool tempo_seen = false;
  bool meter_seen = false;
  for (const host::SmfPlacedEvent& p : events) {
    const host::SmfEvent& e = *p.event;
    if (e.is_meta(host::kSmfMetaTempo) && host::SmfTempoOf(e)) {
      const double us = *host::SmfTempoOf(e);
      // Of tempos at the start the last holds.
      if (!tempo_seen || e.tick == 0) {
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
    }
  }
  facts.sharps = SharpsOf(smf);
  const double units_per_pulse = static_cast<double>(kBeatUnits) / smf.division.ticks_per_quarter();
  for (const PairedNote& n : PairedNotes(events)) {
    const bool ours = choice.channel ? n.channel == *choice.channel : n.track == track;
    if (ours) {
      facts.notes.push_back({n.key, static_cast<double>(n.on) * units_per_pulse,
                             static_cast<double>(n.off) * units_per_pulse});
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

host::SmfFile ReadMidiFile(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  try {
    return host::ReadSmf(bytes);
  } catch (const host::SmfRefusal& refusal) {
    if (refusal.not_smf()) throw ConvertError(path.string() + ": not a Standard MIDI File");
    throw ConvertError(path.string() + ": " + refusal.what());
  }
}

std::vector<MidiTrackFacts> TrackFactsOf(const host::SmfFile& smf) {
  std::vector<MidiTrackFacts> tracks(smf.tracks.size());
  for (std::size_t t = 0; t < smf.tracks.size(); ++t) {
    for (const host::SmfEvent& e : smf.tracks[t].events) {
      if (!e.is_meta(kTrackName)) continue;
      std::string& name = tracks[t].name;
      for (std::uint8_t c : e.data) {
        if (name.size() == kLongestName) break;
        name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
      }
      while (!name.empty() && name.back() == ' ') name.pop_back();
      break;
    }
  }
  std::vector<PairedNote> notes = PairedNotes(host::SmfEventsInTimeOrder(smf));
  std::stable_sort(notes.begin(), notes.end(),
                   [](const PairedNote& a, const PairedNote& b) { return a.on < b.on; });
  // Legato a sixty-fourth note long is no second voice.
  const std::uint64_t overlap = static_cast<std::uint64_t>(smf.division.ticks_per_quarter() / 16);
  std::vector<std::uint64_t> sounding_until(tracks.size(), 0);
  std::vector<std::uint64_t> last_start(tracks.size(), 0);
  for (const PairedNote& n : notes) {
    MidiTrackFacts& f = tracks[static_cast<std::size_t>(n.track - 1)];
    std::uint64_t& until = sounding_until[static_cast<std::size_t>(n.track - 1)];
    if (f.notes == 0) {
      f.lowest = f.highest = n.key;
    } else if (n.on + overlap < until) {
      f.overlapping = true;
    }
    std::uint64_t& last_on = last_start[static_cast<std::size_t>(n.track - 1)];
    if (f.notes == 0 || (n.on > last_on && n.on - last_on >= overlap)) {
      ++f.voiced;
      last_on = n.on;
    }
    ++f.notes;
    if (n.channel == kDrumChannel) ++f.drum_notes;
    f.channels.insert(n.channel);
    f.lowest = std::min(f.lowest, n.key);
    f.highest = std::max(f.highest, n.key);
    until = std::max(until, n.off);
  }
  return tracks;
}

int MelodyTrack(const std::vector<MidiTrackFacts>& tracks) {
  int melody = 0;
  int most = 0;
  int drums = 0;
  int most_drums = 0;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const MidiTrackFacts& f = tracks[t];
    const bool drum_track = f.drum_notes == f.notes;
    int& best = drum_track ? most_drums : most;
    if (f.voiced > best) {
      best = f.voiced;
      (drum_track ? drums : melody) = static_cast<int>(t) + 1;
    }
  }
  return melody != 0 ? melody : drums;
}

int SharpsOf(const host::SmfFile& smf) {
  for (const host::SmfPlacedEvent& p : host::SmfEventsInTimeOrder(smf)) {
    const host::SmfEvent& e = *p.event;
    if (e.is_meta(host::kSmfMetaKeySignature) && e.data.size() >= 2) {
      return std::clamp(static_cast<int>(static_cast<std::int8_t>(e.data[0])), -7, 7);
    }
  }
  return 0;
}

int TransposedSharps(int sharps, int semitones) {
  if (semitones % 12 == 0) return sharps;
  const int fifths = ((sharps + 7 * semitones) % 12 + 12) % 12;
  return fifths > 6 ? fifths - 12 : fifths;
}

KeyReach ReachOf(int sharps) {
  int lowest_step = std::numeric_limits<int>::max();
  int highest_step = std::numeric_limits<int>::min();
  for (kv1::Clef clef : {kv1::Clef::kTreble, kv1::Clef::kBass, kv1::Clef::kTrebleOctave}) {
    lowest_step = std::min(lowest_step, kv1::BottomLineStep(clef) + kv1::kLowestStep);
    highest_step = std::max(highest_step, kv1::BottomLineStep(clef) + kv1::kHighestStep);
  }
  KeyReach reach{kHighestKey + 1, kLowestKey - 1};
  for (int key = kLowestKey; key <= kHighestKey; ++key) {
    const int step = Spell(key, sharps).step;
    if (step < lowest_step || step > highest_step) continue;
    reach.lowest = std::min(reach.lowest, key);
    reach.highest = std::max(reach.highest, key);
  }
  return reach;
}

std::optional<int> TransposeIntoReach(int lowest, int highest, int sharps) {
  const auto fits = [&](int semitones) {
    const KeyReach reach = ReachOf(TransposedSharps(sharps, semitones));
    return reach.holds(lowest + semitones) && reach.holds(highest + semitones);
  };
  for (int octaves = 0; octaves * 12 <= kMostSemitones; ++octaves) {
    if (fits(12 * octaves)) return 12 * octaves;
    if (fits(-12 * octaves)) return -12 * octaves;
  }
  for (int semitones = 1; semitones <= kMostSemitones; ++semitones) {
    if (fits(semitones)) return semitones;
    if (fits(-semitones)) return -semitones;
  }
  return std::nullopt;
}

void ImportMidi(const std::filesystem::path& midi, const std::filesystem::path& song,
                const MidiChoice& choice) {
  FileFacts facts = ReadFacts(midi, choice);
  const std::string where = midi.string() + ": " + facts.source;
  // Past this the melody makes more songs than anyone would page through:
  // refused before its rests and notes are laid out.
  const std::string too_long = where + ": the melody would make more than " +
                               std::to_string(kMostSongs) + " songs of 25 pages";
  if (facts.notes.size() > kMostSongs * kStavesPerSong * kItemsPerStaff) {
    throw ConvertError(too_long);
  }
  for (const HeardNote& n : facts.notes) {
    if (n.off > kMostSongs * kFarthestUnits) throw ConvertError(too_long);
  }
  // Moved as asked, and what a staff still cannot show by whole octaves
  // into its reach.
  const int sharps = TransposedSharps(facts.sharps, choice.transpose);
  const KeyReach reach = ReachOf(sharps);
  int folded = 0;
  for (HeardNote& n : facts.notes) {
    n.key += choice.transpose;
    if (reach.holds(n.key)) continue;
    ++folded;
    while (n.key < reach.lowest) n.key += 12;
    while (n.key > reach.highest) n.key -= 12;
  }
  if (folded > 0) {
    std::fprintf(stderr,
                 "kv1: %s: warning: %d %s outside the keys the staves show (%d to %d) moved by "
                 "whole octaves into them\n",
                 where.c_str(), folded, folded == 1 ? "note" : "notes", reach.lowest,
                 reach.highest);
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
  Flow flow(facts.bar_units, sharps);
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
  options.key = KeyIndexOfSharps(sharps);
  options.tempo = TempoOfBeat(facts.us_per_quarter);
  std::vector<kv1::Song> songs;
  try {
    songs = kv1::LayOutFlowSongs(flow.items, options);
  } catch (const kv1::FlowRefusal& refusal) {
    throw ConvertError(where + ", note " + std::to_string(refusal.source() + 1) + ": " +
                       refusal.what());
  }
  if (songs.size() > kMostSongs) throw ConvertError(too_long);
  WriteSongs(song.string(), songs, "the notes of " + facts.source, where);
}

}  // namespace kv1tool
