/*
 * Rebuilds written notation from the player's elements. ReadWrittenScore copies elements, lyrics
 * and tempo out of a player session, and WrittenScoreOf goes through them in list order, carrying
 * clef, key and waiting accidental along, to make staves of notes, rests, bars and key changes.
 * Later passes over the same items set ties and triplets, then lengths in units, then syllables;
 * the lengths depend on the triplets and the syllables on the ties. KeyPointsOf and BarsOf read
 * the finished score, and BarsOf adds up its units to find the meters.
 */
#include "written_score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "kv1/symbols.h"
#include "lyric_width.h"
#include "midi_beat.h"
#include "player_session.h"
#include "song/song_model.h"
#include "spelling.h"

namespace kv1tool {
namespace {

constexpr int kLyricX = 100;  // where a lyric line starts
// Marks a step with no accidental of its own in the bar; it has to differ from 0, which is a
// written natural.
constexpr int kNoAlter = 99;

int KeyOf(int step, int alter) { return kv1::PitchIndexOf(step, alter) + kv1::kFirstPitchKey; }

// Indexes 0 to 7 count flats and those from 8 on count sharps: 3 gives -3, 10 gives 3.
int FifthsOfKeyIndex(int key) { return key >= 8 ? key - 7 : -key; }

// The name of a sounding key nearest the step the staff shows: that step
// altered, or a neighbour's, the smaller alteration first.
void SpellNear(WrittenItem& n, int shown_step) {
  int best_step = shown_step;
  int best_alter = 99;
  // The shown step comes first and a later one must be strictly nearer, so ties go to it. An F
  // sharp shown on E is two semitones from E, four from D and one from F, and is named on F.
  for (int step : {shown_step, shown_step - 1, shown_step + 1}) {
    if (step < 0) continue;
    const int alter = n.key - KeyOf(step, 0);
    if (std::abs(alter) <= 1 && std::abs(alter) < std::abs(best_alter)) {
      best_step = step;
      best_alter = alter;
    }
  }
  if (best_alter == 99) {
    // Far off the staff's note: named in the plain sharps of the octave.
    const Spelling plain = Spell(n.key, 0);
    best_step = plain.step;
    best_alter = plain.alter;
  }
  n.step = best_step;
  n.alter = best_alter;
}

// Each syllable of a staff's lyric line goes to the note it stands nearest,
// in order, by the width the player draws the text with.
void PlaceSyllables(WrittenStaff& staff, const std::string& line,
                    const std::function<int(std::string_view)>& width) {
  struct Word {
    std::string text;
    int x = 0;
  };
  std::vector<Word> words;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(line.find(' ', i), line.size());
    words.push_back(
        {line.substr(i, end - i), kLyricX + width(std::string_view(line).substr(0, i))});
    i = end;
  }
  if (words.empty()) return;
  // A note that continues a tie is no new syllable's place, so it is passed over at first.
  std::vector<std::size_t> notes;
  for (std::size_t i = 0; i < staff.items.size(); ++i) {
    const WrittenItem& it = staff.items[i];
    if (it.kind == WrittenItem::Kind::kNote && !it.tie_stop) notes.push_back(i);
  }
  if (notes.size() < words.size()) {
    notes.clear();
    for (std::size_t i = 0; i < staff.items.size(); ++i) {
      if (staff.items[i].kind == WrittenItem::Kind::kNote) notes.push_back(i);
    }
  }
  if (notes.empty()) return;
  // Words past the notes stay with the last note's.
  while (words.size() > notes.size()) {
    words[words.size() - 2].text += " " + words.back().text;
    words.pop_back();
  }
  // The order-keeping match of least distance.
  const std::size_t w = words.size();
  const std::size_t m = notes.size();
  constexpr long long kFar = std::numeric_limits<long long>::max() / 4;
  // cost[i][j] is the least total distance of the first i words from notes among the first j. Row
  // 0 is free, since notes may stay without a word; kFar marks what cannot be, at a quarter of the
  // range so that adding a distance does not overflow.
  std::vector<std::vector<long long>> cost(w + 1, std::vector<long long>(m + 1, kFar));
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = 0;
  for (std::size_t i = 1; i <= w; ++i) {
    for (std::size_t j = i; j <= m; ++j) {
      const long long d = std::abs(staff.items[notes[j - 1]].x - words[i - 1].x);
      cost[i][j] = std::min(cost[i][j - 1], cost[i - 1][j - 1] + d);
    }
  }
  for (std::size_t i = w, j = m; i > 0; --j) {
    // An equal cost without note j means it can stay free, so the earlier note wins; j > i leaves
    // a note for each word. Words at 100 and 160 over notes at 110, 150 and 170 take 110 and 150.
    if (cost[i][j] == cost[i][j - 1] && j > i) continue;
    staff.items[notes[j - 1]].syllable = words[i - 1].text;
    --i;
  }
}

}  // namespace

std::string MajorKeyName(int fifths) {
  static const char* const kNames[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                       "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  // Index 7 is C, so -3 gives Eb and 2 gives D.
  return kNames[std::clamp(fifths, -7, 7) + 7];
}

bool JoinsNext(const std::string& syllable) {
  // A lone hyphen is text of its own, not a joined syllable.
  return syllable.size() > 1 && syllable.back() == '-';
}

std::string SyllableText(const std::string& syllable) {
  return JoinsNext(syllable) ? syllable.substr(0, syllable.size() - 1) : syllable;
}

WrittenScore ReadWrittenScore(const std::filesystem::path& song,
                              const std::filesystem::path& fonts) {
  std::vector<kv1::Record> elements;
  std::vector<std::string> lyrics(kv1::kLyricLines);
  int song_tempo = 0;
  {
    SessionOptions options;
    options.song = song;
    options.fonts = fonts;
    PlayerSession session(options);
    for (const SongElement* e = SongHead; e != nullptr; e = e->next) {
      // The list's first and last elements are left out, so a list of two gives none.
      if (e != SongHead && e->next != nullptr) elements.push_back(*e);
    }
    for (int k = 0; k < kv1::kLyricLines; ++k) {
      lyrics[k].assign(LyricLines[k], strnlen(LyricLines[k], kv1::kLyricLineBytes));
    }
    song_tempo = SongTempo;
  }
  return WrittenScoreOf(elements, lyrics, song_tempo, song.stem().string(), fonts);
}

WrittenScore WrittenScoreOf(const std::vector<kv1::Record>& elements,
                            const std::vector<std::string>& lyrics, int song_tempo,
                            const std::string& title, const std::filesystem::path& fonts) {
  WrittenScore score;
  score.title = title;
  const int tempo = BeatOfTempo(song_tempo).tempo;
  score.tempo = tempo;

  // Staves in list order, each from its opening symbols on.
  kv1::Clef clef = kv1::Clef::kTreble;
  int fifths = 0;
  std::vector<int> alters;
  std::int16_t sign = 0;  // the accidental waiting for its note
  for (const kv1::Record& r : elements) {
    if (score.staves.empty() || score.staves.back().page != r.page ||
        score.staves.back().number != r.staff) {
      score.staves.push_back({r.page, r.staff, clef, fifths, {}});
      alters.assign(128, kNoAlter);
      sign = 0;  // a sign with no note after it on its staff shows nothing that sounds
    }
    WrittenStaff& staff = score.staves.back();
    // At these three places a clef or key signature belongs to the staff's opening; a key
    // signature elsewhere becomes an item among the notes.
    const bool opener = r.x == 0 || r.x == 38 || r.x == 80;
    if (opener && r.glyph >= kv1::kTrebleClef && r.glyph <= kv1::kBassClef) {
      clef = r.glyph == kv1::kBassClef           ? kv1::Clef::kBass
             : r.glyph == kv1::kTrebleClefOctave ? kv1::Clef::kTrebleOctave
                                                 : kv1::Clef::kTreble;
      staff.clef = clef;
      continue;
    }
    if ((r.glyph >= kv1::kTrebleKeySignature &&
         r.glyph < kv1::kTrebleKeySignature + kv1::kKeySignatures) ||
        (r.glyph >= kv1::kBassKeySignature &&
         r.glyph < kv1::kBassKeySignature + kv1::kKeySignatures)) {
      const int base =
          r.glyph >= kv1::kBassKeySignature ? kv1::kBassKeySignature : kv1::kTrebleKeySignature;
      fifths = FifthsOfKeyIndex(r.glyph - base);
      if (opener) {
        staff.fifths = fifths;
        continue;
      }
      // A new key signature cancels the bar's accidentals, as the layout
      // writes it.
      alters.assign(128, kNoAlter);
      WrittenItem key;
      key.kind = WrittenItem::Kind::kKey;
      key.page = r.page;
      key.staff = r.staff;
      key.x = r.x;
      key.glyph = r.glyph;
      key.fifths = fifths;
      staff.items.push_back(key);
      continue;
    }
    if (r.glyph == kv1::kBarLine) {
      WrittenItem bar;
      bar.kind = WrittenItem::Kind::kBar;
      bar.page = r.page;
      bar.staff = r.staff;
      bar.x = r.x;
      staff.items.push_back(bar);
      score.has_bar_lines = true;
      alters.assign(128, kNoAlter);
      continue;
    }
    if (r.glyph == kv1::kSharp || r.glyph == kv1::kFlat || r.glyph == kv1::kNatural) {
      sign = r.glyph;  // shown before the note after it
      continue;
    }
    if (!kv1::IsNote(r.glyph) && !kv1::IsRest(r.glyph)) continue;
    WrittenItem n;
    n.kind = kv1::IsNote(r.glyph) ? WrittenItem::Kind::kNote : WrittenItem::Kind::kRest;
    n.page = r.page;
    n.staff = r.staff;
    n.x = r.x;
    n.glyph = r.glyph;
    n.ticks = r.ticks;
    n.value_units = kv1::WrittenValueOf(r.glyph);
    n.stored_quarters = static_cast<double>(r.ticks) * tempo / kv1::kQuarterTickFactor;
    if (n.kind == WrittenItem::Kind::kNote) {
      n.stem_down = kv1::IsHighHead(r.glyph);
      const int head_y = n.stem_down ? r.y + 10 : r.y + 40;
      const int above = static_cast<int>(
          std::lround((kv1::StaffTopY(std::clamp<int>(r.staff, 1, 3)) + 40 - head_y) / 5.0));
      const int step = std::clamp(kv1::BottomLineStep(staff.clef) + above, 0, 127);
      if (sign != 0) {
        n.shows_accidental = true;
        n.accidental = sign == kv1::kSharp ? 1 : sign == kv1::kFlat ? -1 : 0;
        // Held by step, not by letter, so a sharp does not reach the same note an octave away.
        alters[static_cast<std::size_t>(step)] = n.accidental;
        sign = 0;
      }
      // An accidental still in force beats the key signature. The last branch turns fifths back
      // into a key index: 2 becomes 9, -3 becomes 3.
      const int in_effect = alters[static_cast<std::size_t>(step)] != kNoAlter
                                ? alters[static_cast<std::size_t>(step)]
                                : kv1::KeyAlter(fifths > 0 ? 7 + fifths : -fifths, step % 7);
      n.step = step;
      n.alter = in_effect;
      n.key = r.pitch >= 1 && r.pitch <= kv1::kHighestPitch ? r.pitch + kv1::kFirstPitchKey : 0;
      // What sounds differs from what the staff shows: the shown reading is kept aside and the
      // note is renamed after its sounding key.
      if (n.key != 0 && n.key != KeyOf(step, in_effect)) {
        n.misspelt = true;
        n.shown_step = step;
        n.shown_alter = in_effect;
        SpellNear(n, step);
      }
    }
    staff.items.push_back(n);
  }

  // Ties and triplets as the player sounds them: a note of group 1 opens
  // one; the next note says which.
  std::vector<WrittenItem*> timeline;
  // Runs parallel to the timeline: each note or rest record made exactly one item, in the same
  // order.
  std::vector<std::int16_t> groups;
  {
    for (WrittenStaff& staff : score.staves) {
      for (WrittenItem& it : staff.items) {
        if (it.kind != WrittenItem::Kind::kNote && it.kind != WrittenItem::Kind::kRest) continue;
        // Points into the items, so none may be added to a staff from here on.
        timeline.push_back(&it);
      }
    }
    for (const kv1::Record& r : elements) {
      if (kv1::IsNote(r.glyph) || kv1::IsRest(r.glyph)) groups.push_back(r.group);
    }
  }
  std::vector<std::size_t> notes;  // into the timeline
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    if (timeline[i]->kind == WrittenItem::Kind::kNote) notes.push_back(i);
  }
  for (std::size_t a = 0; a < notes.size(); ++a) {
    WrittenItem& n = *timeline[notes[a]];
    if (groups[notes[a]] != 1 || n.triplet != 0 || a + 1 >= notes.size()) continue;
    WrittenItem& next = *timeline[notes[a + 1]];
    const std::int16_t g = groups[notes[a + 1]];
    // Groups 1, 3, 3 make a triplet numbered 1, 2, 3; if the song ends after two notes, the second
    // is its end. Groups 1, 1, 2 tie three notes in a chain. Rests in between are skipped, as the
    // index list holds notes alone.
    if (g == 3 && !n.tie_stop) {
      n.triplet = 1;
      next.triplet = a + 2 < notes.size() ? 2 : 3;
      if (a + 2 < notes.size()) timeline[notes[a + 2]]->triplet = 3;
    } else if (g == 1 || g == 2) {
      n.tie_start = true;
      next.tie_stop = true;
    }
  }
  for (WrittenItem* it : timeline) {
    int units = it->value_units;
    if (it->triplet != 0) units = units * 2 / 3;
    it->units = units;
    // One tick of difference is let pass as rounding; beyond it the stored length replaces the
    // written one.
    if (units == 0 || std::abs(it->ticks - kv1::TicksOfUnits(units, tempo)) > 1) {
      it->off_value = true;
      // A negative length is none: the player waits no time for it either.
      it->stored_quarters = std::max(0.0, it->stored_quarters);
      it->units = static_cast<int>(std::lround(it->stored_quarters * kv1::kQuarterUnits));
    }
  }

  const auto width = LyricTextWidth(fonts);
  for (WrittenStaff& staff : score.staves) {
    if (staff.page < 1 || staff.page > kv1::kLastPage || staff.number < 1 || staff.number > 3) {
      continue;
    }
    PlaceSyllables(staff, lyrics[static_cast<std::size_t>(3 * (staff.page - 1) + staff.number - 1)],
                   width);
  }
  return score;
}

namespace {

struct Meter {
  int beats = 4;
  int beat_type = 4;
};

// Whether every note and rest of the bar lies within a beat of that many
// units or runs from one beat to another.
bool FitsBeats(const WrittenStaff& staff, const WrittenBar& bar, int beat) {
  int at = 0;
  for (std::size_t i : bar.items) {
    if (staff.items[i].kind == WrittenItem::Kind::kKey) continue;
    const int end = at + staff.items[i].units;
    // end - 1 keeps an item that ends right on a beat inside it. With beats of 36, a 24 after a 24
    // runs from 24 to 48, over a beat from its middle, and the bar fails.
    const bool within = at / beat == (end - 1) / beat;
    if (!within && (at % beat != 0 || end % beat != 0)) return false;
    at = end;
  }
  return true;
}

enum class Pulse { kEither, kCompound, kSimple };

// A bar that could be in threes of eighths or in quarters: which its notes
// say.
Pulse PulseOf(const WrittenStaff& staff, const WrittenBar& bar) {
  // 36 units are a dotted quarter, and only bars of two or more can be in doubt. At 72 units, two
  // dotted quarters fit compound alone, three quarters fit simple alone and six eighths fit both.
  if (bar.units % 36 != 0 || bar.units < 72) return Pulse::kSimple;
  const bool compound = FitsBeats(staff, bar, 36);
  const bool simple = bar.units % 24 == 0 && FitsBeats(staff, bar, 24);
  if (compound && !simple) return Pulse::kCompound;
  if (simple && !compound) return Pulse::kSimple;
  return Pulse::kEither;
}

// A length of 72 gives 6/8 if compound and 3/4 if not; 84 gives 7/8. The last line rounds to the
// nearest thirty-second: 10 gives 3/32, 11 gives 4/32.
Meter MeterOf(int u, bool compound) {
  if (compound) return {u / 12, 8};
  if (u % 24 == 0) return {u / 24, 4};
  if (u % 12 == 0) return {u / 12, 8};
  if (u % 6 == 0) return {u / 6, 16};
  return {std::max(1, (u + 1) / 3), 32};
}

}  // namespace

std::vector<KeyPoint> KeyPointsOf(const WrittenScore& score) {
  std::vector<KeyPoint> keys;
  const auto add = [&keys](std::size_t staff, std::size_t item, int fifths) {
    // Only changes count, so a staff that opens in the running key adds no point.
    if (keys.empty() || keys.back().fifths != fifths) keys.push_back({staff, item, fifths});
  };
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const WrittenStaff& staff = score.staves[s];
    if (staff.items.empty()) continue;
    add(s, 0, staff.fifths);
    for (std::size_t i = 0; i < staff.items.size(); ++i) {
      if (staff.items[i].kind == WrittenItem::Kind::kKey) add(s, i, staff.items[i].fifths);
    }
  }
  return keys;
}

std::vector<WrittenBar> BarsOf(const WrittenScore& score) {
  std::vector<WrittenBar> bars;
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const WrittenStaff& staff = score.staves[s];
    WrittenBar bar;
    bar.staff = s;
    // A key signature after a staff's last note stands in no bar: the next
    // staff opens in that key.
    bool sounds = false;
    for (std::size_t i = 0; i < staff.items.size(); ++i) {
      const WrittenItem& it = staff.items[i];
      if (it.kind == WrittenItem::Kind::kBar) {
        if (sounds) {
          bar.closed = true;
          bars.push_back(bar);
        }
        bar = WrittenBar{};
        bar.staff = s;
        sounds = false;
        continue;
      }
      bar.items.push_back(i);
      bar.units += it.units;
      sounds = sounds || it.kind != WrittenItem::Kind::kKey;
    }
    if (sounds) bars.push_back(bar);
  }
  if (bars.empty()) return bars;
  // Bars of one length share their meter, as most of them say; a tie goes
  // by the bar's own notes, and eighths and shorter alone are in threes.
  std::vector<Pulse> pulses;
  std::map<int, int> compound_votes;  // by length: compound bars less simple ones
  for (const WrittenBar& bar : bars) {
    pulses.push_back(PulseOf(score.staves[bar.staff], bar));
    if (pulses.back() == Pulse::kCompound) ++compound_votes[bar.units];
    // PulseOf also says simple for lengths that cannot be compound, so the test is repeated to
    // keep those out of the vote.
    if (pulses.back() == Pulse::kSimple && bar.units % 36 == 0 && bar.units >= 72) {
      --compound_votes[bar.units];
    }
  }
  std::vector<Meter> meters;
  for (std::size_t b = 0; b < bars.size(); ++b) {
    const int votes = compound_votes[bars[b].units];
    bool compound = votes > 0;
    // Of three 72-unit bars, two compound and one simple leave a vote of 1, and all three become
    // 6/8. With votes even, each bar is judged alone.
    if (votes == 0) {
      bool short_only = true;
      for (std::size_t i : bars[b].items) {
        short_only = short_only && score.staves[bars[b].staff].items[i].units < kv1::kQuarterUnits;
      }
      compound = pulses[b] == Pulse::kCompound || (pulses[b] == Pulse::kEither && short_only);
    }
    meters.push_back(MeterOf(bars[b].units, compound));
  }
  if (score.has_bar_lines && bars.size() >= 2) {
    // A short first bar is an upbeat in the next bar's meter: 24 units before a 4/4 bar of 96
    // count as 4/4. A short last bar likewise takes the meter of the one before it.
    if (bars[0].units < bars[1].units) {
      meters[0] = meters[1];
      bars[0].upbeat = true;
    }
    const std::size_t last = bars.size() - 1;
    if (last >= 1 && bars[last].units < bars[last - 1].units) meters[last] = meters[last - 1];
  }
  for (std::size_t i = 0; i < bars.size(); ++i) {
    bars[i].beats = meters[i].beats;
    bars[i].beat_type = meters[i].beat_type;
  }
  return bars;
}

}  // namespace kv1tool
