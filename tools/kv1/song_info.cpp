/*
 * Builds a text report on a song by setting three views of it side by side: the records read
 * straight from the file, the list the player holds after loading it, and the timing and written
 * score worked out from it. Records in the file that the player's list lacks are reported as
 * dropped; kept ones are counted and checked for place, pitch and symbol. Then come the tempo, the
 * length and the places where stored ticks and written values part. Problems are gathered on the
 * way and printed last.
 */
#include "song_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "kv1/reader.h"
#include "kv1/score_layout.h"
#include "kv1/symbols.h"
#include "midi_beat.h"
#include "player_session.h"
#include "progress_bar.h"
#include "song/song_model.h"
#include "song_timing.h"
#include "written_score.h"

namespace kv1tool {
namespace {

// Feeds the reader from a copy of the file in memory. A read near the end gives what is left, and
// after that 0; the position never passes the size, so the subtraction cannot wrap.
class MemorySource final : public kv1::ByteSource {
 public:
  explicit MemorySource(std::vector<char> bytes) : bytes_(std::move(bytes)) {}
  std::size_t read(void* buffer, std::size_t bytes) override {
    const std::size_t n = std::min(bytes, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, n, static_cast<char*>(buffer));
    at_ += n;
    return n;
  }

 private:
  std::vector<char> bytes_;
  std::size_t at_ = 0;
};

// The records as the player's reader takes them: from the head record up
// to the first past the last page or the end of the file.
struct FileRecords {
  std::vector<kv1::Record> records;  // after the head; the ending one not among them
  bool ended_inside = false;         // the file ends inside the records
  int lyric_lines_read = 0;
};

FileRecords ReadRecords(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConvertError(path.string() + ": cannot be read");
  MemorySource source(std::vector<char>(std::istreambuf_iterator<char>(in), {}));
  kv1::Reader reader(source);
  FileRecords file;
  kv1::Record r;
  // The head is record 0 in messages but is not stored, so records[i] is record i + 1 of the file.
  if (!reader.next_record(r) || !kv1::IsHeadRecord(r)) {
    throw ConvertError(path.string() + ": record 0: not a KV1 song (its page, staff and x are " +
                       "not 0)");
  }
  while (!reader.at_end()) {
    // Starts as a copy, so whatever next_record leaves unwritten keeps the value of the record
    // before. The copy goes back to r only after a successful read.
    kv1::Record next = r;
    if (!reader.next_record(next)) {
      file.ended_inside = true;
      break;
    }
    r = next;
    // The first record past the last page ends the list and is itself left out; the lyric lines
    // are read from there on.
    if (r.page > kv1::kLastPage) break;
    file.records.push_back(r);
  }
  char line[kv1::kLyricLineBytes];
  while (file.lyric_lines_read < kv1::kLyricLines && reader.next_lyric_line(line)) {
    ++file.lyric_lines_read;
  }
  return file;
}

bool SameWords(const kv1::Record& a, const kv1::Record& b) {
  // Every word counts here, unlike SamePlace, which looks only at page, staff and x: two different
  // symbols on one spot are the same place but not the same words.
  for (int i = 0; i < kv1::kRecordWords; ++i) {
    if (kv1::WordOf(a, i) != kv1::WordOf(b, i)) return false;
  }
  return true;
}

bool SamePlace(const kv1::Record& a, const kv1::Record& b) {
  return a.page == b.page && a.staff == b.staff && a.x == b.x;
}

bool Drawn(std::int16_t code) {
  // The ranges include both ends and leave gaps: 4 and 11 are drawn, 5 to 10 are not. The report
  // uses this for rests and other symbols; notes are not tested.
  return (code >= 1 && code <= 4) || (code >= 11 && code <= 26) || (code >= 31 && code <= 45) ||
         (code >= 50 && code <= 61) || (code >= 71 && code <= 77) || (code >= 81 && code <= 83) ||
         code == 98 || code == 99;
}

std::string Plural(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string NameOf(int step, int alter) {
  // Steps count the white keys from C of octave 0: 31 is 4 * 7 + 3, so F4. Only the sign of alter
  // shows, and step must not be negative, since the remainder would index before the letters.
  std::string name(1, "CDEFGAB"[step % 7]);
  if (alter > 0) name += '#';
  if (alter < 0) name += 'b';
  return name + std::to_string(step / 7);
}

// The note the staff shows: its place with the accidental in effect.
std::string ShownName(const WrittenItem& it) { return NameOf(it.shown_step, it.shown_alter); }

}  // namespace

std::string SongReport(const std::filesystem::path& song, const std::filesystem::path& fonts) {
  const FileRecords file = ReadRecords(song);
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\n"; };

  // What the player keeps: its own list after loading the file.
  std::vector<kv1::Record> kept;
  std::vector<std::string> lyrics;
  std::string name;
  int lyric_lines = 0;
  int song_tempo = 0;
  {
    // The list, the lyrics and the tempo are globals of the running player, and the session's
    // destructor clears the song. All that is needed later must be copied before this block ends.
    SessionOptions options;
    options.song = song;
    options.fonts = fonts;
    PlayerSession session(options);
    name = session.dos_name();
    for (const SongElement* e = SongHead; e != nullptr; e = e->next) {
      // The first and last elements of the list are left out: of head, A, B and end, only A and B
      // are kept.
      if (e != SongHead && e->next != nullptr) kept.push_back(*e);
    }
    for (int k = 0; k < kv1::kLyricLines; ++k) {
      // The length is bounded because a line may fill its array with no closing zero. Blank lines
      // stay in the list for the score but are not counted.
      lyrics.emplace_back(LyricLines[k], strnlen(LyricLines[k], kv1::kLyricLineBytes));
      if (lyrics.back().find_first_not_of(' ') != std::string::npos) ++lyric_lines;
    }
    song_tempo = SongTempo;
  }
  const SongTiming timing = TimeSong(song, fonts);

  int notes = 0;
  int rests = 0;
  int others = 0;
  int grouped = 0;
  std::map<std::pair<int, int>, bool> staves;
  std::vector<std::string> problems;
  std::vector<bool> matched(kept.size(), false);
  std::map<std::int16_t, int> other_tempos;
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    const kv1::Record& r = file.records[i];
    const std::string at = "record " + std::to_string(i + 1) + " (page " + std::to_string(r.page) +
                           ", staff " + std::to_string(r.staff) + ", x " + std::to_string(r.x) +
                           "): ";
    // A kept record answers for one record of the file only. If the file holds two alike and the
    // player kept one, the first takes the match and the second is reported as dropped.
    bool found = false;
    for (std::size_t k = 0; k < kept.size() && !found; ++k) {
      if (!matched[k] && SameWords(kept[k], r)) matched[k] = found = true;
    }
    if (!found) {
      bool replaced = false;
      // Looks only further on in the file and stops at the first hit: with records 4, 7 and 9 in
      // one place and only 9 kept, record 4 is said to be replaced by 7, and 7 by 9.
      for (std::size_t j = i + 1; j < file.records.size() && !replaced; ++j) {
        replaced = SamePlace(file.records[j], r);
        if (replaced) {
          problems.push_back(at + "dropped: record " + std::to_string(j + 1) +
                             " stands in the same place and replaces it");
        }
      }
      if (!replaced) problems.push_back(at + "dropped: the player does not keep it");
      // A dropped record goes into none of the counts below, nor into the staves or the other
      // tempos.
      continue;
    }
    if (r.tempo != timing.tempo) ++other_tempos[r.tempo];
    if (r.page < 1 || r.staff < 1 || r.staff > 3) {
      problems.push_back(at + "on no staff of a page: never drawn" +
                         (kv1::IsNote(r.glyph) || kv1::IsRest(r.glyph) ? ", still played" : ""));
    } else {
      // The key is page and staff together, so staves 1 and 2 used on each of two pages count as
      // four.
      staves[{r.page, r.staff}] = true;
    }
    if (kv1::IsNote(r.glyph)) {
      ++notes;
      if (r.group != 0) ++grouped;
      // Such a note has already been added to the count of notes, so that figure can be higher
      // than the number of notes sounded.
      if (r.pitch < 1 || r.pitch > kv1::kHighestPitch) {
        problems.push_back(at + "pitch " + std::to_string(r.pitch) + " is no note: silent");
      }
    } else if (kv1::IsRest(r.glyph)) {
      ++rests;
      if (!Drawn(r.glyph))
        problems.push_back(at + "symbol " + std::to_string(r.glyph) +
                           " is not drawn: played as a rest");
    } else {
      ++others;
      if (!Drawn(r.glyph)) {
        problems.push_back(at + "symbol " + std::to_string(r.glyph) +
                           " is none the player knows: passed over");
      }
    }
  }
  if (file.ended_inside) problems.push_back("the file ends inside a record: no lyrics are read");

  line(name);
  line("pages: " + std::to_string(timing.last_page) + ", staves: " + std::to_string(staves.size()));
  line("notes: " + std::to_string(notes) + " (" + std::to_string(grouped) +
       " in ties or triplets), rests: " + std::to_string(rests) +
       ", other symbols: " + std::to_string(others));
  line("tempo: " + std::to_string(timing.tempo) + " quarter notes a minute");
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.2f",
                static_cast<double>(timing.length) / pc::kPitInputHz);
  line("length: " + std::string(seconds) + " seconds (" + MinutesSeconds(timing.length) + "), " +
       Plural(static_cast<long long>(timing.notes.size()), "note sounded", "notes sounded"));
  line("lyrics: " + Plural(lyric_lines, "line", "lines") + " of " +
       std::to_string(file.lyric_lines_read) + " read");

  // Both figures below rest on 60e6, the microseconds in a minute: a tempo of 120 gives a quarter
  // note of 500000 us.
  const MidiBeat beat = BeatOfTempo(timing.tempo);
  line("MIDI file: a quarter note of " +
       std::to_string(static_cast<long>(std::lround(60e6 / beat.tempo))) + " us (" +
       std::to_string(beat.tempo) + " a minute), each note and rest at the value its symbol shows");
  char bpm[64];
  std::snprintf(bpm, sizeof bpm, "%.2f", 60e6 / beat.us_per_quarter);
  line("MIDI tempo map with --timing player: a beat of " + std::to_string(beat.us_per_quarter) +
       " us (" + bpm + " a minute), the " + std::to_string(beat.quarter_ticks) +
       " ticks a quarter note sounds");
  if (!beat.from_song) {
    line("  the tempo " + std::to_string(timing.tempo) + " is none a beat can follow: the map is " +
         std::to_string(kDefaultTempo) + "'s and the notes keep their own times");
  }
  for (const auto& [tempo, count] : other_tempos) {
    line("  " + Plural(count, "record carries", "records carry") + " the tempo " +
         std::to_string(tempo) + ": the map has one tempo, the song's first");
  }
  // Where the player's ticks and the beat part: each note sounds a tick
  // less than it is stored, each rest its whole length.
  std::map<std::string, int> off_beat;
  for (const kv1::Record& r : kept) {
    const double quarters = kv1::WrittenValueOf(r.glyph) / static_cast<double>(kv1::kQuarterUnits);
    // Symbols with no written length have nothing to compare, and grouped ones are left out
    // because their ticks do not follow the plain value.
    if (quarters == 0 || r.group != 0) continue;
    const bool note = kv1::IsNote(r.glyph);
    const double sounds = note ? r.ticks - 1 : r.ticks;
    const double grid = quarters * beat.quarter_ticks;
    // With 10 ticks to the quarter, a quarter note stored as 11 sounds 10 and is on the beat;
    // stored as 12 it sounds 11 and is reported. Differences under one tick pass.
    if (std::fabs(sounds - grid) >= 1) {
      char text[128];
      std::snprintf(text, sizeof text, "%s of %g beats sound %g ticks, not %g",
                    note ? "notes" : "rests", quarters, sounds, grid);
      // The text itself is the key, so equal mismatches become one line with a count.
      ++off_beat[text];
    }
  }
  for (const auto& [text, count] : off_beat) {
    line("  off the beat: " + std::to_string(count) + " " + text);
  }
  // Where the written score cannot say what the player sounds.
  const WrittenScore score = WrittenScoreOf(kept, lyrics, song_tempo, song.stem().string(), fonts);
  for (const WrittenStaff& staff : score.staves) {
    for (const WrittenItem& it : staff.items) {
      if (it.kind != WrittenItem::Kind::kNote && it.kind != WrittenItem::Kind::kRest) continue;
      const std::string at = "page " + std::to_string(it.page) + ", staff " +
                             std::to_string(it.staff) + ", x " + std::to_string(it.x) + ": ";
      if (it.off_value) {
        char text[160];
        // In a triplet the value is two thirds of the symbol's, so a quarter note prints as
        // 0.666667. The 3.0 makes both branches floating point, which keeps the fraction when a
        // value is divided by kQuarterUnits.
        std::snprintf(
            text, sizeof text,
            "a %s of %g quarter notes is stored as %d ticks (%.3g quarter notes): "
            "it keeps that length on the written beat",
            it.kind == WrittenItem::Kind::kNote ? "note" : "rest",
            (it.triplet != 0 ? it.value_units * 2 / 3.0 : it.value_units) / kv1::kQuarterUnits,
            it.ticks, it.stored_quarters);
        line("off its symbol: " + at + text);
      }
      if (it.misspelt) {
        line("spelt as it sounds: " + at + "the staff shows " + ShownName(it) + ", the pitch " +
             std::to_string(it.key - kv1::kFirstPitchKey) + " sounds " + NameOf(it.step, it.alter));
      }
    }
  }
  // Only dropped or odd records count here. A song can have lines above about beat, length or
  // spelling and still be said to keep every record.
  if (problems.empty()) {
    line("the player keeps every record");
  } else {
    line("the player drops or passes over:");
    for (const std::string& p : problems) line("  " + p);
  }
  return out;
}

}  // namespace kv1tool
