#pragma once
// A KV1 song as its staves show it, read from the player's own list after
// it opened the song: each note and rest at the value its symbol shows, its
// pitch spelt from the clef, key signature and accidentals, ties, triplets,
// bar lines, key signatures within a staff and the syllable under it. What the MIDI file on the
// written beat, the MusicXML and the ABC exports are made from.

#include <filesystem>
#include <string>
#include <vector>

#include "kv1/record.h"
#include "kv1/score_layout.h"

namespace kv1tool {

struct WrittenItem {
  // kKey: a key signature after the staff's opening one, in effect from
  // its place on.
  enum class Kind { kNote, kRest, kBar, kKey };
  Kind kind = Kind::kNote;
  int page = 0;
  int staff = 0;
  int x = 0;
  // The value its symbol shows, in twenty-fourths of a quarter note (a
  // triplet's notes two thirds of it); 0 for a bar line or a rest no symbol
  // draws.
  int value_units = 0;
  // How long it lasts in the written score, in the same units: the value,
  // or the stored length at the song's tempo where that differs from the
  // value by more than a tick.
  int units = 0;
  double stored_quarters = 0;  // the stored length at the song's tempo
  bool off_value = false;      // the stored length is not the symbol's
  int ticks = 0;
  int glyph = 0;
  bool stem_down = false;
  int triplet = 0;  // 1 its first note, 2 a middle one, 3 the last; 0 none
  bool tie_start = false;
  bool tie_stop = false;
  // Notes: the MIDI key that sounds (0 for a silent pitch), the diatonic
  // step (C0 = 0) and alteration it is spelt with, and the accidental the
  // staff shows before it (-1 flat, 0 natural, +1 sharp), if any.
  int key = 0;
  int step = 0;
  int alter = 0;
  bool shows_accidental = false;
  int accidental = 0;
  bool misspelt = false;  // the staff shows another pitch than sounds
  int shown_step = 0;     // what it shows then
  int shown_alter = 0;
  std::string syllable;  // a trailing hyphen joins it to the next
  int fifths = 0;        // a key signature's: sharps above 0, flats below
};

struct WrittenStaff {
  int page = 1;
  int number = 1;
  kv1::Clef clef = kv1::Clef::kTreble;
  int fifths = 0;  // of the opening key signature: sharps above 0, flats below
  std::vector<WrittenItem> items;
};

struct WrittenScore {
  std::string title;
  int tempo = 120;  // quarter notes a minute
  std::vector<WrittenStaff> staves;
  bool has_bar_lines = false;
};

// Throws ConvertError when the song cannot be opened.
WrittenScore ReadWrittenScore(const std::filesystem::path& song,
                              const std::filesystem::path& fonts);
// The same of what a player that opened the song holds: the records of its
// list between the head and the tail, its lyric lines (kv1::kLyricLines of
// them) and the song's tempo.
WrittenScore WrittenScoreOf(const std::vector<kv1::Record>& records,
                            const std::vector<std::string>& lyric_lines, int song_tempo,
                            const std::string& title, const std::filesystem::path& fonts);

// The key signatures that change the key, in order, the first always:
// each staff's opening one (at its first item, none when it has no items)
// and each one within a staff.
struct KeyPoint {
  std::size_t staff = 0;
  std::size_t item = 0;  // into that staff's items
  int fifths = 0;
};
std::vector<KeyPoint> KeyPointsOf(const WrittenScore& score);

// A bar: the notes and rests between two bar lines, or between a bar line
// and the end of a staff, with its meter.
struct WrittenBar {
  std::size_t staff = 0;
  // Into that staff's items: its notes, rests and key signatures.
  std::vector<std::size_t> items;
  int units = 0;
  bool closed = false;  // ends on a bar line
  int beats = 0;        // the meter: beats of 1/beat_type
  int beat_type = 4;
  bool upbeat = false;  // a first bar shorter than the meter
};

// The bars of the score, each with the meter it is written in: the length
// between the bar lines, a change where it changes, a short first or last
// bar taking its neighbour's. A score without bar lines gets one bar a
// staff, each of its own length.
std::vector<WrittenBar> BarsOf(const WrittenScore& score);

// The key signature's name as a major key (ABC).
std::string MajorKeyName(int fifths);
// A syllable without the hyphen that joins it on, and whether it has one.
std::string SyllableText(const std::string& syllable);
bool JoinsNext(const std::string& syllable);

}  // namespace kv1tool
