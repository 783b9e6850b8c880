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
#include "lyric_width.h"
#include "midi_beat.h"
#include "midi_lyrics.h"
#include "midi_signatures.h"
#include "player_session.h"
#include "song_writing.h"
#include "spelling.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr int kBeatUnits = kv1::kQuarterUnits;
constexpr int kGridUnits = 3;  // a thirty-second note
// The keys of pitches 1 to the highest: pitch 0 is silent.
constexpr int kLowestKey = kv1::kFirstPitchKey + 1;
constexpr int kHighestKey = kv1::kFirstPitchKey + kv1::kHighestPitch;
constexpr int kTripletNotes = 3;
// Farther than 25 pages of whole notes reach: more than a song holds.
constexpr double kFarthestUnits = 25.0 * 3 * 32 * 4 * kBeatUnits;
// A melody of more songs is refused; a staff's columns hold at most as
// many notes and rests as there are columns.
constexpr std::size_t kMostSongs = 99;
constexpr std::size_t kStavesPerSong = 25 * 3;
constexpr std::size_t kItemsPerStaff = kv1::kLastColumn - kv1::kFirstColumn + 1;
constexpr int kMostSemitones = 127;  // as --transpose takes
constexpr std::size_t kLongestName = 40;
// Far more than a melody's file holds: a larger file is not read into memory.
constexpr std::uint64_t kLargestFileBytes = 64ull << 20;

// Within this of a note's start an event is at the note: a sixty-fourth note.
constexpr double kAtNote = kGridUnits / 2.0;

struct HeardNote {
  int key = 0;
  double on = 0;  // in twenty-fourths of a quarter note
  double off = 0;
  std::string syllable;
  bool tied_on = false;  // the note before sounds on into it
};

// A meter or key from its time on, times as the notes'.
struct TimedMeter {
  double at = 0;
  int bar_units = 0;
};
struct TimedKey {
  double at = 0;
  int sharps = 0;
};

struct FileFacts {
  std::vector<HeardNote> notes;
  double us_per_quarter = 500000;  // the file default
  int tempo_changes = 0;
  // The first of each from the start; without a time signature no bar lines.
  std::vector<TimedMeter> meters;
  std::vector<TimedKey> keys;
  int chords = 0;
  int syllables_left_out = 0;  // at no note's start
  std::string source;          // "track 2" or "channel 3"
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
  const std::vector<MidiTrackFacts> tracks = TrackFactsOf(smf);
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
    track = MelodyTrack(tracks);
    if (track != 0) facts.source = "track " + std::to_string(track);
  }
  const double units_per_pulse = static_cast<double>(kBeatUnits) / smf.division.ticks_per_quarter();
  bool tempo_seen = false;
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
    }
  }
  // Meter and key from the conductor track and the one taken.
  const MidiSignatures signatures = SignaturesOf(smf, track);
  for (const MidiMeter& m : signatures.meters) {
    facts.meters.push_back(
        {static_cast<double>(m.tick) * units_per_pulse, m.beats * 4 * kBeatUnits / m.beat_value});
  }
  for (const MidiKey& k : signatures.keys) {
    facts.keys.push_back({static_cast<double>(k.tick) * units_per_pulse, k.sharps});
  }
  for (const PairedNote& n : PairedNotes(events)) {
    const bool ours = choice.channel ? n.channel == *choice.channel : n.track == track;
    if (ours) {
      facts.notes.push_back({n.key, static_cast<double>(n.on) * units_per_pulse,
                             static_cast<double>(n.off) * units_per_pulse, ""});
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
  // Each syllable to the note it starts with; one where a note sounds on
  // starts a tied note of its own there, as the second note of a tie takes
  // a syllable in a song.
  const std::vector<TimedText> lyrics = LyricsOf(events, tracks, track, units_per_pulse);
  std::vector<HeardNote> sung;
  std::size_t next = 0;
  for (const HeardNote& n : voice) {
    for (; next < lyrics.size() && lyrics[next].at < n.on - kAtNote; ++next) {
      ++facts.syllables_left_out;
    }
    HeardNote piece = n;
    for (; next < lyrics.size() && lyrics[next].at < n.off - kAtNote; ++next) {
      const TimedText& lyric = lyrics[next];
      if (lyric.at > piece.on + kAtNote) {
        HeardNote rest = piece;
        rest.on = lyric.at;
        rest.syllable.clear();
        rest.tied_on = true;
        piece.off = lyric.at;
        sung.push_back(piece);
        piece = rest;
      }
      if (piece.syllable.empty()) {
        piece.syllable = lyric.syllable;
      } else {
        ++facts.syllables_left_out;
      }
    }
    sung.push_back(piece);
  }
  facts.syllables_left_out += static_cast<int>(lyrics.size() - next);
  voice = std::move(sung);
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
  explicit Flow(int sharps) : sharps_(sharps) {}

  int at() const { return at_; }

  // Bars of bar_units from at on (not before what is laid out), the first
  // starting there.
  void meter(int at, int bar_units, std::size_t source) {
    at = std::max(at, at_);
    if (!meters_.empty() && meters_.back().at >= at) {
      at = meters_.back().at;
      meters_.pop_back();
    }
    meters_.push_back({at, bar_units});
    if (at == at_ && at_ > 0 && !items.empty() &&
        items.back().item.kind != kv1::ScoreItem::Kind::kBar) {
      items.push_back({kv1::BarItem(), "", source});
    }
  }

  // The key from here on.
  void key(int sharps, std::size_t source) {
    if (sharps == sharps_) return;
    sharps_ = sharps;
    items.push_back({kv1::KeyItem(KeyIndexOfSharps(sharps)), "", source});
  }

  void rest(int units, std::size_t source) {
    while (units > 0) {
      const int take = std::min(units, room());
      for (kv1::Length l : LengthsOf(take)) items.push_back({kv1::RestItem(l), "", source});
      advance(take, source);
      units -= take;
    }
  }

  void note(int key, int units, const std::string& syllable, bool tied_from, bool tied_to,
            std::size_t source) {
    const Spelling s = Spell(key, sharps_);
    bool first = true;
    while (units > 0) {
      const int take = std::min(units, room());
      const auto lengths = LengthsOf(take);
      for (std::size_t k = 0; k < lengths.size(); ++k) {
        const bool more = k + 1 < lengths.size() || take < units || tied_to;
        const bool opening = first && k == 0;
        const int group = more ? 1 : opening && !tied_from ? 0 : 2;
        items.push_back({kv1::SpelledNoteItem(s.step, s.alter, lengths[k], group),
                         opening ? syllable : "", source});
      }
      first = false;
      advance(take, source);
      units -= take;
    }
  }

  // A note of a triplet's length: written as the value it is two thirds of.
  void triplet_note(int key, int units, int group, const std::string& syllable,
                    std::size_t source) {
    const Spelling s = Spell(key, sharps_);
    const kv1::Length written = LengthsOf(units * 3 / 2).front();
    items.push_back(
        {kv1::SpelledNoteItem(s.step, s.alter, written, group, units), syllable, source});
    advance(units, source);
  }

  std::vector<kv1::FlowItem> items;

 private:
  struct Meter {
    int at = 0;
    int bar_units = 0;  // 0 no bar lines
  };

  // Where the next bar line after at_ stands; max when none does.
  int next_bar() {
    while (current_ + 1 < meters_.size() && meters_[current_ + 1].at <= at_) ++current_;
    int next = std::numeric_limits<int>::max();
    if (current_ >= meters_.size()) return next;
    const Meter& m = meters_[current_];
    if (m.at > at_) return m.at;
    if (current_ + 1 < meters_.size()) next = meters_[current_ + 1].at;
    if (m.bar_units > 0) {
      next = std::min(next, m.at + ((at_ - m.at) / m.bar_units + 1) * m.bar_units);
    }
    return next;
  }
  int room() {
    const int next = next_bar();
    if (next == std::numeric_limits<int>::max()) return next;
    const int r = next - at_;
    return r % kGridUnits == 0 ? r : r + (kGridUnits - r % kGridUnits);
  }
  void advance(int units, std::size_t source) {
    const int next = next_bar();
    at_ += units;
    if (at_ >= next) items.push_back({kv1::BarItem(), "", source});
  }

  int sharps_ = 0;
  int at_ = 0;
  std::vector<Meter> meters_;
  std::size_t current_ = 0;
};

// The melody as the layout takes it: rests between the notes, bar lines by
// the meter in effect, a key where it changes; item sources are note indices.
std::vector<kv1::FlowItem> FlowOf(const FileFacts& facts) {
  const std::vector<HeardNote>& notes = facts.notes;
  Flow flow(facts.keys.empty() ? 0 : facts.keys[0].sharps);
  const int triplet = kv1::UnitsOf(kv1::Length::kTriplet);
  // The first meter holds from the start.
  std::size_t meter = 0;
  if (!facts.meters.empty()) flow.meter(0, facts.meters[meter++].bar_units, 0);
  std::size_t key = facts.keys.empty() ? 0 : 1;
  // The keys that start by then.
  const auto keys_until = [&](double until, std::size_t source) {
    while (key < facts.keys.size() && facts.keys[key].at <= until + kAtNote) {
      flow.key(facts.keys[key++].sharps, source);
    }
  };
  double heard_until = 0;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const HeardNote& n = notes[i];
    const int gap = Quantised(n.on - heard_until, false);
    // A note shorter than the shortest is still a note.
    const int units = std::max(kGridUnits, Quantised(n.off - n.on, true));
    // The meters that start before the note ends, placed from where the rest before it starts.
    while (meter < facts.meters.size() && facts.meters[meter].at < n.off - kAtNote) {
      const TimedMeter& m = facts.meters[meter++];
      const int from = std::clamp(Quantised(m.at - heard_until, false), 0, gap + units);
      flow.meter(flow.at() + from, m.bar_units, i);
    }
    keys_until(heard_until, i);
    if (gap > 0) flow.rest(gap, i);
    keys_until(n.on, i);
    // Three triplet notes in a row without a gap make a triplet.
    const bool tied_to = i + 1 < notes.size() && notes[i + 1].tied_on;
    if ((units == triplet || units == triplet / 2) && i + 2 < notes.size() && !tied_to &&
        !n.tied_on && !notes[i + 2].tied_on && !(i + 3 < notes.size() && notes[i + 3].tied_on)) {
      const HeardNote& b = notes[i + 1];
      const HeardNote& c = notes[i + 2];
      const bool joined =
          Quantised(b.on - n.off, false) == 0 && Quantised(c.on - b.off, false) == 0;
      if (joined && Quantised(b.off - b.on, true) == units &&
          Quantised(c.off - c.on, true) == units) {
        flow.triplet_note(n.key, units, 1, n.syllable, i);
        flow.triplet_note(b.key, units, 3, b.syllable, i + 1);
        flow.triplet_note(c.key, units, 3, c.syllable, i + 2);
        heard_until = c.off;
        i += kTripletNotes - 1;
        continue;
      }
    }
    if (units == triplet || units == triplet / 2) {
      flow.triplet_note(n.key, units, 0, n.syllable, i);
    } else {
      flow.note(n.key, units, n.syllable, n.tied_on, tied_to, i);
    }
    heard_until = n.off;
  }
  return flow.items;
}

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
      if (!e.is_meta(host::kSmfMetaTrackName)) continue;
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
  const MidiSignatures signatures = SignaturesOf(smf, 0);
  return signatures.keys.empty() ? 0 : signatures.keys.front().sharps;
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
                const MidiChoice& choice, const std::filesystem::path& fonts) {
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
  // Moved as asked, the keys with the notes, and what a staff still cannot
  // show by whole octaves into the reach of the key it is in.
  for (TimedKey& k : facts.keys) k.sharps = TransposedSharps(k.sharps, choice.transpose);
  const auto key_at = [&](std::size_t k) { return facts.keys.empty() ? 0 : facts.keys[k].sharps; };
  int folded = 0;
  std::optional<KeyReach> folded_into;
  bool reaches_differ = false;
  std::size_t k = 0;
  for (HeardNote& n : facts.notes) {
    while (k + 1 < facts.keys.size() && facts.keys[k + 1].at <= n.on + kAtNote) ++k;
    const KeyReach reach = ReachOf(key_at(k));
    n.key += choice.transpose;
    if (reach.holds(n.key)) continue;
    ++folded;
    if (folded_into &&
        (folded_into->lowest != reach.lowest || folded_into->highest != reach.highest)) {
      reaches_differ = true;
    }
    folded_into = reach;
    while (n.key < reach.lowest) n.key += 12;
    while (n.key > reach.highest) n.key -= 12;
  }
  if (folded > 0) {
    const std::string keys = reaches_differ ? "by the key each is in"
                                            : std::to_string(folded_into->lowest) + " to " +
                                                  std::to_string(folded_into->highest);
    std::fprintf(stderr,
                 "kv1: %s: warning: %d %s outside the keys the staves show (%s) moved by "
                 "whole octaves into them\n",
                 where.c_str(), folded, folded == 1 ? "note" : "notes", keys.c_str());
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
  if (facts.syllables_left_out > 0) {
    std::fprintf(stderr,
                 "kv1: %s: warning: %d %s at no note's start (or at one that has a syllable) left "
                 "out\n",
                 where.c_str(), facts.syllables_left_out,
                 facts.syllables_left_out == 1 ? "syllable" : "syllables");
  }
  kv1::FlowOptions options;
  options.clef_per_staff = true;
  options.key = KeyIndexOfSharps(key_at(0));
  options.tempo = TempoOfBeat(facts.us_per_quarter);
  const bool lyrics = std::any_of(facts.notes.begin(), facts.notes.end(),
                                  [](const HeardNote& n) { return !n.syllable.empty(); });
  if (lyrics) options.text_width = LyricTextWidth(fonts);
  // A syllable the lyric line of its staff has no room for is left out.
  int crowded = 0;
  std::vector<kv1::Song> songs;
  for (;;) {
    try {
      songs = kv1::LayOutFlowSongs(FlowOf(facts), options);
      break;
    } catch (const kv1::FlowRefusal& refusal) {
      std::string& syllable = facts.notes[refusal.source()].syllable;
      if (syllable.empty()) {
        throw ConvertError(where + ", note " + std::to_string(refusal.source() + 1) + ": " +
                           refusal.what());
      }
      syllable.clear();
      ++crowded;
    }
  }
  if (crowded > 0) {
    std::fprintf(stderr, "kv1: %s: warning: %d %s the lyric lines have no room for left out\n",
                 where.c_str(), crowded, crowded == 1 ? "syllable" : "syllables");
  }
  if (songs.size() > kMostSongs) throw ConvertError(too_long);
  WriteSongs(song.string(), songs, "the notes of " + facts.source, where);
}

}  // namespace kv1tool
