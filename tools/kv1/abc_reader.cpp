#include <cctype>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>
#include <string_view>

#include "abc_number.h"
#include "abc_tune.h"

namespace kv1tool {
namespace {

constexpr int kWholeUnits = 4 * kv1::kQuarterUnits;
constexpr int kLetterSteps[] = {5, 6, 0, 1, 2, 3, 4};  // A to G as steps from C
constexpr int kSemitone[] = {0, 2, 4, 5, 7, 9, 11};    // C to B
constexpr int kMiddleCOctave = 4;
// Octave marks past these leave the player's range whatever the letter.
constexpr int kLowestOctave = 0;
constexpr int kHighestOctave = 7;
// A meter only picks the unit length: at most 64 beats, of 1/1 to 1/64.
constexpr long long kMostBeats = 64;
constexpr long long kShortestBeat = 64;  // 1/64
// A unit length or a tempo's beat from a whole note down to 1/256.
constexpr long long kShortestNoteValue = 256;
// A note's length: at most 1000 units, a unit divided by at most 1024.
constexpr long long kMostLengthFactor = 1000;
constexpr long long kMostLengthDivisor = 1024;
// Below this a tempo out of range is named in quarter notes; above, as written.
constexpr double kMostTempoToName = 1e9;

struct Fraction {
  long long num = 1;
  long long den = 8;
};

Fraction Reduced(long long num, long long den) {
  const long long g = std::gcd(num, den);
  return {num / g, den / g};
}

std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

struct WrittenFraction {
  std::string num;
  std::string den;
};

// The two sides of a fraction such as 3/8, each trimmed; none without a slash.
std::optional<WrittenFraction> FractionOf(const std::string& v) {
  const auto slash = v.find('/');
  if (slash == std::string::npos) return std::nullopt;
  return WrittenFraction{Trim(v.substr(0, slash)), Trim(v.substr(slash + 1))};
}

int ColumnOf(std::size_t index) { return static_cast<int>(index) + 1; }

// The fifths of a tonic: sharps of its major key.
int FifthsOfTonic(char letter, char accidental) {
  static const std::map<char, int> kFifths = {{'C', 0}, {'G', 1}, {'D', 2}, {'A', 3},
                                              {'E', 4}, {'B', 5}, {'F', -1}};
  int f = kFifths.at(letter);
  if (accidental == '#') f += 7;
  if (accidental == 'b') f -= 7;
  return f;
}

class Reader {
 public:
  explicit Reader(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
  }

  AbcTune read() {
    enum class Part { kBefore, kHeader, kBody, kAfter };
    Part part = Part::kBefore;
    for (std::size_t n = 0; n < lines_.size(); ++n) {
      line_ = static_cast<int>(n) + 1;
      std::string text = lines_[n];
      if (!text.empty() && text.back() == '\r') text.pop_back();
      const std::string trimmed = Trim(text);
      if (trimmed.rfind('%', 0) == 0) continue;
      const bool field =
          text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
      if (part == Part::kAfter) {
        if (field && text[0] == 'X') refuse(1, "a second tune: kv1 reads one tune a file");
        continue;
      }
      if (trimmed.empty()) {
        if (part == Part::kBody) part = Part::kAfter;
        if (part == Part::kHeader) refuse(1, "the header ends before its K: field");
        continue;
      }
      if (part == Part::kBefore || part == Part::kHeader) {
        if (!field) {
          if (part == Part::kBefore) continue;  // free text before the tune
          refuse(1, "the header ends before its K: field");
        }
        part = Part::kHeader;
        if (header_field(text[0], text.substr(2))) part = Part::kBody;
        continue;
      }
      if (field) {
        body_field(text[0], text.substr(2));
      } else {
        music(text);
      }
    }
    line_ = static_cast<int>(lines_.size());
    if (part == Part::kBefore || part == Part::kHeader) refuse(1, "no tune: no K: field");
    if (tie_open_) refuse_at(tie_at_, "a tie with no note after it");
    if (triplet_left_ > 0) refuse_at(triplet_at_, "a triplet of fewer than three notes");
    if (tune_.events.empty()) refuse(1, "the tune has no notes");
    return tune_;
  }

 private:
  [[noreturn]] void refuse(int column, const std::string& why) const {
    throw AbcRefusal({line_, column}, why);
  }
  [[noreturn]] void refuse_at(SourcePlace at, const std::string& why) const {
    throw AbcRefusal(at, why);
  }

  // True when the field ends the header.
  bool header_field(char name, const std::string& value) {
    switch (name) {
      case 'X':
        return false;
      case 'T':
        if (tune_.title.empty()) tune_.title = Trim(value);
        return false;
      case 'M':
        meter(value);
        return false;
      case 'L':
        unit(value);
        return false;
      case 'Q':
        tempo(value);
        return false;
      case 'K':
        key(value);
        if (!unit_given_) unit_ = meter_below_three_quarters_ ? Fraction{1, 16} : Fraction{1, 8};
        return true;
      case 'P':
        refuse(1, "parts cannot be placed: the player plays straight through");
      case 'V':
        refuse(1, "voices cannot be placed: the player sounds one voice");
      case 'U':
        refuse(1, "symbols of one's own (U:) cannot be placed");
      default:
        // Information (composer, origin, notes ...) and instructions for
        // typesetting: no part of a song.
        return false;
    }
  }

  void body_field(char name, const std::string& value) {
    switch (name) {
      case 'w':
        lyrics(value);
        return;
      case 'L':
        unit(value);
        return;
      case 'M':
        meter(value);
        return;
      case 'K':
        refuse(1, "a change of key cannot be placed: a song keeps one key");
      case 'Q':
        refuse(1, "a change of tempo cannot be placed: a song keeps one tempo");
      case 'P':
      case 'V':
        refuse(1, std::string(1, name) + ": parts and voices cannot be placed");
      default:
        return;  // W: words after the tune, T: a subtitle, notes and the like
    }
  }

  void meter(const std::string& value) {
    const std::string v = Trim(value);
    if (v == "C" || v == "C|" || v == "none" || v.empty()) {
      meter_below_three_quarters_ = false;
    } else {
      const std::string wanted = "a meter such as 4/4, 6/8, C or C| is wanted, not " + Quoted(v);
      const std::string too_much = "a meter of " + Quoted(v) + " is more than kv1 takes (at most " +
                                   std::to_string(kMostBeats) + " beats, of 1/1 to 1/" +
                                   std::to_string(kShortestBeat) + ")";
      const auto f = FractionOf(v);
      if (!f || !IsDigits(f->den)) refuse(3, wanted);
      // A sum such as 2+3/8 counts its beats together.
      long long beats = 0;
      std::istringstream parts(f->num);
      for (std::string part; std::getline(parts, part, '+');) {
        part = Trim(part);
        if (!IsDigits(part)) refuse(3, wanted);
        const auto n = WholeUpTo(part, kMostBeats);
        if (!n || beats + *n > kMostBeats) refuse(3, too_much);
        beats += *n;
      }
      if (f->num.empty() || f->num.back() == '+') refuse(3, wanted);
      const auto den = WholeUpTo(f->den, kShortestBeat);
      if (!den) refuse(3, too_much);
      if (beats == 0 || *den == 0) refuse(3, wanted);
      meter_below_three_quarters_ = 4 * beats < 3 * *den;
    }
  }

  // A unit length or a beat such as 1/8; none when not written as one.
  std::optional<Fraction> note_value(const std::string& v, const std::string& what) const {
    const auto f = FractionOf(v);
    if (!f || !IsDigits(f->num) || !IsDigits(f->den)) return std::nullopt;
    const auto num = WholeUpTo(f->num, kShortestNoteValue);
    const auto den = WholeUpTo(f->den, kShortestNoteValue);
    if (num && den && (*num == 0 || *den == 0)) return std::nullopt;
    if (!num || !den || *num > *den) {
      refuse(3, what + " of " + Quoted(v) + " is more than kv1 takes (1/1 at the longest, 1/" +
                    std::to_string(kShortestNoteValue) + " at the shortest)");
    }
    return Reduced(*num, *den);
  }

  void unit(const std::string& value) {
    const std::string v = Trim(value);
    const auto f = note_value(v, "a unit length");
    if (!f) refuse(3, "a unit length such as 1/8 is wanted, not " + Quoted(v));
    unit_ = *f;
    unit_given_ = true;
  }

  void tempo(const std::string& value) {
    std::string v = Trim(value);
    // A text such as "Allegro" may stand beside the beat.
    while (true) {
      const auto q = v.find('"');
      if (q == std::string::npos) break;
      const auto e = v.find('"', q + 1);
      if (e == std::string::npos) refuse(3, "a tempo text without its closing quote");
      v = Trim(v.substr(0, q) + v.substr(e + 1));
    }
    if (v.empty()) return;
    Fraction beat = unit_;
    std::string bpm = v;
    const auto eq = v.find('=');
    if (eq != std::string::npos) {
      const std::string b = Trim(v.substr(0, eq));
      bpm = Trim(v.substr(eq + 1));
      const std::string wanted = "a tempo of one beat such as 1/4=120 is wanted, not " + Quoted(v);
      if (b.find(' ') != std::string::npos) refuse(3, wanted);
      const auto f = note_value(b, "a tempo's beat");
      if (!f) refuse(3, wanted);
      beat = *f;
    }
    const std::optional<double> per_minute = DecimalOf(bpm);
    if (!IsDecimal(bpm) || (per_minute && *per_minute <= 0)) {
      refuse(3, "a tempo such as 1/4=120 is wanted, not " + Quoted(v));
    }
    const double exact = per_minute ? *per_minute * 4.0 * static_cast<double>(beat.num) /
                                          static_cast<double>(beat.den)
                                    : HUGE_VAL;
    // Rounded only when in range of a long, never from infinity.
    if (!(exact < kMostTempoToName)) {
      refuse(3, "a tempo of " + Quoted(v) +
                    " is out of the player's range (20 to 1000 quarter notes a minute)");
    }
    const long quarters = std::lround(exact);
    if (quarters < 20 || quarters > 1000) {
      refuse(3, "a tempo of " + std::to_string(quarters) +
                    " quarter notes a minute: the player times 20 to 1000");
    }
    tune_.tempo = static_cast<int>(quarters);
  }

  void key(const std::string& value) {
    std::istringstream words(value);
    std::string word;
    bool tonic_seen = false;
    while (words >> word) {
      if (word.rfind("clef=", 0) == 0) word = word.substr(5);
      if (word == "treble") {
        tune_.clef = kv1::Clef::kTreble;
      } else if (word == "treble-8") {
        tune_.clef = kv1::Clef::kTrebleOctave;
      } else if (word == "bass") {
        tune_.clef = kv1::Clef::kBass;
      } else if (!tonic_seen) {
        tonic_seen = true;
        if (word == "none") continue;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        if (letter < 'A' || letter > 'G' || word[0] != letter) {
          refuse(3, "a key such as G, Dm, Bb or F#mix is wanted, not " + word);
        }
        std::size_t i = 1;
        char accidental = 0;
        if (i < word.size() && (word[i] == '#' || word[i] == 'b')) accidental = word[i++];
        std::string mode = word.substr(i);
        for (char& c : mode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        static const std::map<std::string, int> kModes = {
            {"", 0},     {"maj", 0},    {"major", 0}, {"ion", 0},  {"m", -3},
            {"min", -3}, {"minor", -3}, {"aeo", -3},  {"mix", -1}, {"dor", -2},
            {"phr", -4}, {"lyd", 1},    {"loc", -5}};
        std::string short_mode =
            mode.size() > 3 && mode != "major" && mode != "minor" ? mode.substr(0, 3) : mode;
        const auto m = kModes.find(short_mode);
        if (m == kModes.end()) refuse(3, "the mode " + mode + " is none kv1 knows");
        const int sharps = FifthsOfTonic(letter, accidental) + m->second;
        if (sharps < -7 || sharps > 7) refuse(3, "the key " + word + " needs more than 7 signs");
        tune_.sharps = sharps;
      } else {
        refuse(3, "the key field holds " + word + ", which cannot be placed");
      }
    }
  }

  int key_alter(int letter_step) const {
    static const int kSharpOrder[] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
    static const int kFlatOrder[] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F
    for (int i = 0; i < tune_.sharps; ++i) {
      if (kSharpOrder[i] == letter_step) return 1;
    }
    for (int i = 0; i < -tune_.sharps; ++i) {
      if (kFlatOrder[i] == letter_step) return -1;
    }
    return 0;
  }

  // A length after a note or rest, as a fraction of the unit.
  Fraction length_at(const std::string& s, std::size_t& i) {
    const std::size_t start = i;
    auto written = [&] { return Quoted(std::string_view(s).substr(start, i - start)); };
    const std::string_view times = DigitsAt(s, i);
    long long num = 1;
    if (!times.empty()) {
      const auto n = WholeUpTo(times, kMostLengthFactor);
      if (!n) {
        refuse(ColumnOf(start), "a length too long for any note: " + written() + " (at most " +
                                    std::to_string(kMostLengthFactor) + " units)");
      }
      num = *n;
    }
    long long den = 1;
    while (i < s.size() && s[i] == '/') {
      ++i;
      const std::string_view by = DigitsAt(s, i);
      const auto d = by.empty() ? std::optional<long long>(2) : WholeUpTo(by, kMostLengthDivisor);
      if (!d || *d == 0 || den * *d > kMostLengthDivisor) {
        refuse(ColumnOf(start), "a length too short for any note: " + written() +
                                    " (a unit divided by at most " +
                                    std::to_string(kMostLengthDivisor) + ")");
      }
      den *= *d;
    }
    if (num == 0) refuse(ColumnOf(start), "a length of 0");
    return Reduced(num, den);
  }

  // Twenty-fourths of a quarter note of a length in units, or a refusal.
  int units_of(Fraction f, int column) const {
    const long long num = f.num * unit_.num * kWholeUnits;
    const long long den = f.den * unit_.den;
    if (num % den != 0) {
      refuse(column, "a length no note of the player has (shorter than a thirty-second)");
    }
    return static_cast<int>(num / den);
  }

  void bar_line(std::size_t column) {
    alters_.clear();
    ++bar_;
    if (triplet_left_ > 0) refuse(static_cast<int>(column), "a bar line inside a triplet");
    broken_ = {0, 0};
    if (tune_.events.empty() || tune_.events.back().kind == AbcEvent::Kind::kBar) return;
    AbcEvent e;
    e.kind = AbcEvent::Kind::kBar;
    e.at = {line_, static_cast<int>(column)};
    tune_.events.push_back(e);
  }

  void music(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      const int column = static_cast<int>(i) + 1;
      if (c == '%') return;
      if (c == ' ' || c == '\t' || c == '`' || c == 'y' || c == '\\' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '|' || (c == '[' && i + 1 < s.size() && s[i + 1] == '|')) {
        std::size_t j = i + 1;
        while (j < s.size() && (s[j] == '|' || s[j] == ']')) ++j;
        if (j < s.size() && (s[j] == ':' || std::isdigit(static_cast<unsigned char>(s[j])))) {
          refuse(column, "repeats cannot be placed: the player plays straight through");
        }
        bar_line(i + 1);
        i = j;
        continue;
      }
      if (c == ':') refuse(column, "repeats cannot be placed: the player plays straight through");
      if (c == '"') refuse(column, "chord symbols and annotations cannot be placed");
      if (c == '!' || c == '+' || c == '~' || c == '.' || c == 'H' || c == 'L' || c == 'M' ||
          c == 'O' || c == 'P' || c == 'S' || c == 'T' || c == 'u' || c == 'v') {
        refuse(column, "decorations cannot be placed");
      }
      if (c == '{') refuse(column, "grace notes cannot be placed");
      if (c == '[' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
        refuse(column, "repeats cannot be placed: the player plays straight through");
      }
      if (c == '[') {
        refuse(column, i + 2 < s.size() && s[i + 2] == ':'
                           ? "fields inside the music cannot be placed"
                           : "chords cannot be placed: the player sounds one voice");
      }
      if (c == ')') refuse(column, "slurs cannot be placed");
      if (c == '(') {
        std::size_t j = i + 1;
        const std::string_view count = DigitsAt(s, j);
        if (count == "3" && (j >= s.size() || s[j] != ':')) {
          if (triplet_left_ > 0) refuse(column, "a triplet inside a triplet");
          if (tie_open_) refuse(column, "a tie into a triplet cannot be placed");
          triplet_left_ = 3;
          triplet_at_ = {line_, column};
          i = j;
          continue;
        }
        if (!count.empty()) {
          while (j < s.size() && (s[j] == ':' || std::isdigit(static_cast<unsigned char>(s[j])))) {
            ++j;
          }
          refuse(column, "only triplets (3 can be placed, not " +
                             Quoted(std::string_view(s).substr(i, j - i)));
        }
        refuse(column, "slurs cannot be placed");
      }
      if (c == '-') {
        if (last_note_ < 0 || tune_.events.back().kind != AbcEvent::Kind::kNote) {
          refuse(column, "a tie after no note");
        }
        if (tune_.events.back().triplet != 0)
          refuse(column, "a tie out of a triplet cannot be placed");
        tune_.events.back().tied_to_next = true;
        tie_open_ = true;
        tie_at_ = {line_, column};
        ++i;
        continue;
      }
      if (c == '>' || c == '<') {
        std::size_t j = i;
        while (j < s.size() && s[j] == c) ++j;
        const int count = static_cast<int>(j - i);
        if (count > 2) refuse(column, "a broken rhythm of more than two marks");
        if (tune_.events.empty() || tune_.events.back().kind == AbcEvent::Kind::kBar) {
          refuse(column, "a broken rhythm after no note");
        }
        AbcEvent& before = tune_.events.back();
        if (before.triplet != 0) refuse(column, "a broken rhythm inside a triplet");
        // > lengthens the first by a half (>> by three quarters), < the second.
        const Fraction longer = count == 1 ? Fraction{3, 2} : Fraction{7, 4};
        const Fraction shorter = count == 1 ? Fraction{1, 2} : Fraction{1, 4};
        const Fraction first = c == '>' ? longer : shorter;
        before.units = scaled(before.units, first, column);
        broken_ = c == '>' ? shorter : longer;
        i = j;
        continue;
      }
      if (c == 'z') {
        ++i;
        const Fraction f = length_at(s, i);
        rest(f, column);
        continue;
      }
      if (c == 'x' || c == 'Z' || c == 'X') {
        refuse(column, "invisible and multi-bar rests cannot be placed");
      }
      if (c == '^' || c == '_' || c == '=' ||
          std::string("ABCDEFGabcdefg").find(c) != std::string::npos) {
        note(s, i);
        continue;
      }
      refuse(column, std::string("'") + c + "' is no ABC kv1 can place");
    }
  }

  int scaled(int units, Fraction by, int column) const {
    const long long n = static_cast<long long>(units) * by.num;
    if (n % by.den != 0) refuse(column, "a broken rhythm no note of the player can sound");
    return static_cast<int>(n / by.den);
  }

  int apply_broken(int units, int column) {
    if (broken_.num == 0) return units;
    const int u = scaled(units, broken_, column);
    broken_ = {0, 0};
    return u;
  }

  void rest(Fraction f, int column) {
    if (triplet_left_ > 0) refuse(column, "a rest inside a triplet cannot be placed");
    if (tie_open_) refuse_at(tie_at_, "a tie over a rest");
    AbcEvent e;
    e.kind = AbcEvent::Kind::kRest;
    e.at = {line_, column};
    e.units = apply_broken(units_of(f, column), column);
    tune_.events.push_back(e);
  }

  void note(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    std::optional<int> accidental;
    if (s[i] == '^' || s[i] == '_' || s[i] == '=') {
      const char a = s[i++];
      if (a != '=' && i < s.size() && s[i] == a)
        refuse(column, "double sharps and flats cannot be placed");
      accidental = a == '^' ? 1 : a == '_' ? -1 : 0;
    }
    if (i >= s.size() || std::string("ABCDEFGabcdefg").find(s[i]) == std::string::npos) {
      refuse(column, "an accidental with no note");
    }
    const char letter = s[i++];
    const bool lower = std::islower(static_cast<unsigned char>(letter)) != 0;
    int octave = kMiddleCOctave + (lower ? 1 : 0);
    while (i < s.size() && (s[i] == '\'' || s[i] == ',')) {
      octave += s[i++] == '\'' ? 1 : -1;
      // Refused before a long run of marks could count past an int.
      if (octave < kLowestOctave || octave > kHighestOctave) {
        refuse(column, "a note outside the player's range (MIDI keys 32 to 89, G#1 to F6)");
      }
    }
    const int letter_step = kLetterSteps[std::toupper(static_cast<unsigned char>(letter)) - 'A'];
    const int step = 7 * octave + letter_step;
    int alter = 0;
    if (accidental) {
      alter = *accidental;
      alters_[step] = alter;
    } else if (tie_open_ && tune_.events[static_cast<std::size_t>(last_note_)].step == step) {
      alter = tune_.events[static_cast<std::size_t>(last_note_)].alter;  // a tie keeps its pitch
    } else if (const auto a = alters_.find(step); a != alters_.end()) {
      alter = a->second;
    } else {
      alter = key_alter(letter_step);
    }
    const Fraction f = length_at(s, i);
    AbcEvent e;
    e.at = {line_, column};
    e.step = step;
    e.alter = alter;
    e.key = 12 * (octave + 1) + kSemitone[letter_step] + alter;
    e.units = apply_broken(units_of(f, column), column);
    if (e.key < 32 || e.key > 89) {
      refuse(column, "a note outside the player's range (MIDI keys 32 to 89, G#1 to F6)");
    }
    if (tie_open_) {
      if (tune_.events[static_cast<std::size_t>(last_note_)].key != e.key) {
        refuse_at(tie_at_, "a tie joins two notes of one pitch: these differ");
      }
      if (triplet_left_ > 0) refuse_at(tie_at_, "a tie into a triplet cannot be placed");
      tie_open_ = false;
    }
    if (triplet_left_ > 0) {
      e.triplet = 4 - triplet_left_;
      --triplet_left_;
      if (e.triplet > 1 && tune_.events.back().units != e.units) {
        refuse(column, "a triplet of notes of different lengths cannot be placed");
      }
    }
    tune_.events.push_back(e);
    last_note_ = static_cast<int>(tune_.events.size()) - 1;
    lyric_notes_.push_back({static_cast<std::size_t>(last_note_), bar_});
  }

  void lyrics(const std::string& value) {
    if (lyric_notes_.empty()) {
      refuse(1, "lyrics with no notes before them (a second verse cannot be placed)");
    }
    std::size_t next = 0;
    int bar_of_last = -1;  // the bar of the note the last syllable or skip took
    auto take = [&](int column) {
      if (next >= lyric_notes_.size()) refuse(column, "more syllables than notes");
      bar_of_last = lyric_notes_[next].bar;
      return lyric_notes_[next++].event;
    };
    auto attach = [&](const std::string& syllable, int column) {
      tune_.events[take(column)].syllable = syllable;
    };
    std::string syllable;
    int start = 0;
    const std::size_t offset = 2;  // after "w:"
    auto flush = [&](bool hyphen) {
      if (!syllable.empty()) attach(hyphen ? syllable + "-" : syllable, start);
      syllable.clear();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
      const char c = value[i];
      const int column = static_cast<int>(i + offset) + 1;
      if (c == '\\' && i + 1 < value.size() && value[i + 1] == '-') {
        if (syllable.empty()) start = column;
        syllable += '-';
        ++i;
      } else if (c == ' ' || c == '\t') {
        flush(false);
      } else if (c == '-') {
        if (syllable.empty()) take(column);  // a note with no syllable of its own
        flush(true);
      } else if (c == '_' || c == '*') {
        flush(false);
        take(column);
      } else if (c == '|') {
        // On to the next bar: the notes left in the bar of the last syllable
        // go without.
        flush(false);
        while (next < lyric_notes_.size() && lyric_notes_[next].bar == bar_of_last) ++next;
      } else if (c == '~') {
        if (syllable.empty()) start = column;
        syllable += ' ';
      } else {
        if (syllable.empty()) start = column;
        syllable += c;
      }
    }
    flush(false);
    lyric_notes_.clear();
  }

  struct LyricNote {
    std::size_t event = 0;
    int bar = 0;
  };

  std::vector<std::string> lines_;
  int line_ = 0;
  AbcTune tune_;
  Fraction unit_{1, 8};
  bool unit_given_ = false;
  bool meter_below_three_quarters_ = false;
  std::map<int, int> alters_;  // the bar's accidentals by step
  int bar_ = 0;
  int last_note_ = -1;
  bool tie_open_ = false;
  SourcePlace tie_at_;
  int triplet_left_ = 0;
  SourcePlace triplet_at_;
  Fraction broken_{0, 0};
  std::vector<LyricNote> lyric_notes_;
};

}  // namespace

AbcRefusal::AbcRefusal(SourcePlace at, const std::string& why)
    : std::runtime_error(std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + why),
      at_(at) {}

AbcTune ReadAbc(const std::string& text) { return Reader(text).read(); }

}  // namespace kv1tool
