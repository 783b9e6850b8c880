#include "abc_export.h"

#include <map>
#include <numeric>

#include "abc_key.h"
#include "score_text.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr int kUnitUnits = 12;  // L:1/8
constexpr int kAnyAlter = 99;   // no note's: its accidental is written

std::string ClefName(kv1::Clef clef) {
  switch (clef) {
    case kv1::Clef::kBass:
      return "bass";
    case kv1::Clef::kTrebleOctave:
      return "treble-8";
    case kv1::Clef::kTreble:
      break;
  }
  return "treble";
}

std::string KeyValue(int fifths, kv1::Clef clef) {
  return MajorKeyName(fifths) + " clef=" + ClefName(clef);
}

// A treble-8 staff's notes are written an octave above their sound, which
// is where abc2midi plays them from.
int WrittenStep(const WrittenStaff& staff, int step) {
  return staff.clef == kv1::Clef::kTrebleOctave ? step + 7 : step;
}

// abc2midi holds the octave of the header's clef for the whole tune: a song
// that leaves treble-8 opens it in the body instead.
bool TrebleOctaveInBody(const WrittenScore& score) {
  if (score.staves.empty() || score.staves[0].clef != kv1::Clef::kTrebleOctave) return false;
  for (const WrittenStaff& staff : score.staves) {
    if (staff.clef != kv1::Clef::kTrebleOctave) return true;
  }
  return false;
}

std::string MeterText(const WrittenBar& bar) {
  return std::to_string(bar.beats) + "/" + std::to_string(bar.beat_type);
}

// A length in units of the eighth note the tune is written in.
std::string LengthText(int units) {
  const int g = std::gcd(units, kUnitUnits);
  const int num = units / g;
  const int den = kUnitUnits / g;
  std::string text = num == 1 ? "" : std::to_string(num);
  if (den == 2) text += "/";
  if (den > 2) text += '/' + std::to_string(den);
  return text;
}

std::string NoteName(int step) {
  const int octave = step / 7;
  const char letter = "CDEFGAB"[step % 7];
  std::string name;
  if (octave >= 5) {
    name = std::string(1, static_cast<char>(letter - 'A' + 'a'));
    name.append(static_cast<std::size_t>(octave - 5), '\'');
  } else {
    name = std::string(1, letter);
    name.append(static_cast<std::size_t>(4 - octave), ',');
  }
  return name;
}

// A syllable as w: writes it: a hyphen of its own text escaped, a space
// as ~.
std::string LyricToken(const std::string& syllable) {
  std::string out;
  for (const char c : Utf8FromCp437(SyllableText(syllable))) {
    if (c == '-') {
      out += "\\-";
    } else if (c == ' ') {
      out += '~';
    } else {
      out += c;
    }
  }
  return JoinsNext(syllable) ? out + "-" : out;
}

}  // namespace

std::string AbcTuneText(const WrittenScore& score) {
  const std::vector<WrittenBar> bars = BarsOf(score);
  std::string out = "X:1\nT:" + Utf8FromCp437(score.title) + "\n";
  out += "M:" + (score.has_bar_lines && !bars.empty() ? MeterText(bars.front()) : "none") + "\n";
  out += "L:1/8\nQ:1/4=" + std::to_string(score.tempo) + "\n";
  bool lyrics = false;
  for (const WrittenStaff& staff : score.staves) {
    for (const WrittenItem& it : staff.items) lyrics = lyrics || !it.syllable.empty();
  }
  // Where a meter starts that differs from the one before: a field line
  // before a staff that opens with it, an inline field within one.
  std::map<std::pair<std::size_t, std::size_t>, std::string> meter_at;
  if (score.has_bar_lines) {
    for (std::size_t b = 1; b < bars.size(); ++b) {
      if (bars[b].beats != bars[b - 1].beats || bars[b].beat_type != bars[b - 1].beat_type) {
        meter_at[{bars[b].staff, bars[b].items.front()}] = MeterText(bars[b]);
      }
    }
  }
  const bool octave_in_body = TrebleOctaveInBody(score);
  if (score.staves.empty()) {
    out += "K:C clef=treble\n";
  } else if (octave_in_body) {
    out += "K:" + MajorKeyName(score.staves[0].fifths) + " clef=treble\n";
  } else {
    out += "K:" + KeyValue(score.staves[0].fifths, score.staves[0].clef) + "\n";
  }
  // The key and clef the tune is in at the end of the staff before.
  int fifths = score.staves.empty() ? 0 : score.staves[0].fifths;
  kv1::Clef clef = score.staves.empty() ? kv1::Clef::kTreble : score.staves[0].clef;
  std::map<int, int> bar_alters;  // what ABC holds in effect, by step, to the bar line
  for (std::size_t s = 0; s < score.staves.size(); ++s) {
    const WrittenStaff& staff = score.staves[s];
    std::string line;
    for (std::size_t i = 0; i < staff.items.size(); ++i) {
      if (staff.items[i].kind == WrittenItem::Kind::kBar) continue;
      if (const auto m = meter_at.find({s, i}); m != meter_at.end()) {
        out += "M:" + m->second + "\n";
        meter_at.erase(m);
      }
      break;
    }
    if ((s == 0 && octave_in_body) || staff.fifths != fifths || staff.clef != clef) {
      line += "[K:" + KeyValue(staff.fifths, staff.clef) + "] ";
    }
    fifths = staff.fifths;
    clef = staff.clef;
    std::string words;
    bool joined = false;  // the last syllable joins the next token
    auto word = [&](const std::string& token) {
      if (!words.empty() && !joined) words += ' ';
      words += token;
      joined =
          !token.empty() && token.back() == '-' && (token.size() < 2 || token.end()[-2] != '\\');
    };
    int key_index = KeyIndexOfSharps(fifths);
    bool has_notes = false;
    bool open_bar = false;  // notes or rests since the last bar line
    for (std::size_t i = 0; i < staff.items.size(); ++i) {
      const WrittenItem& it = staff.items[i];
      if (const auto m = meter_at.find({s, i}); m != meter_at.end()) {
        line += "[M:" + m->second + "] ";
      }
      if (it.kind == WrittenItem::Kind::kBar) {
        line += "| ";
        bar_alters.clear();
        open_bar = false;
        continue;
      }
      if (it.kind == WrittenItem::Kind::kKey) {
        line += "[K:" + KeyValue(it.fifths, clef) + "] ";
        fifths = it.fifths;
        key_index = KeyIndexOfSharps(fifths);
        // Readers differ on whether a key change ends the bar's accidentals:
        // a step the bar altered has its accidental written again.
        for (auto& held : bar_alters) held.second = kAnyAlter;
        continue;
      }
      const int units = it.triplet != 0 ? it.value_units : it.units;
      if (units <= 0) continue;  // no length to write
      open_bar = true;
      if (it.triplet == 1) line += "(3";
      if (it.kind == WrittenItem::Kind::kRest) {
        line += 'z';
        line += LengthText(units) + ' ';
        continue;
      }
      has_notes = true;
      const int step = WrittenStep(staff, it.step);
      const auto held = bar_alters.find(step);
      const int in_effect =
          held != bar_alters.end() ? held->second : kv1::KeyAlter(key_index, step % 7);
      if (it.shows_accidental || in_effect != it.alter) {
        line += it.alter > 0 ? "^" : it.alter < 0 ? "_" : "=";
        bar_alters[step] = it.alter;
      }
      line += NoteName(step) + LengthText(units);
      line += it.tie_start ? "- " : " ";
      word(!it.syllable.empty() ? LyricToken(it.syllable) : it.tie_stop ? "_" : "*");
    }
    // A staff's end closes its bar as a bar line does; in ABC the bar
    // would run on into the next line.
    if (open_bar) line += "|";
    bar_alters.clear();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) continue;
    out += line + "\n";
    if (lyrics && has_notes) out += "w:" + words + "\n";
  }
  return out;
}

void WriteAbcFile(const std::filesystem::path& path, const WrittenScore& score) {
  const std::string text = AbcTuneText(score);
  WriteWholeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace kv1tool
