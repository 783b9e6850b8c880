#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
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
constexpr int kSharpOrder[] = {3, 0, 4, 1, 5, 2, 6};   // F C G D A E B
constexpr int kFlatOrder[] = {6, 2, 5, 1, 4, 0, 3};    // B E A D G C F
constexpr int kMiddleCOctave = 4;
// Octave marks past these leave the player's range whatever the letter.
constexpr int kLowestOctave = -12;
constexpr int kHighestOctave = 20;
constexpr int kLowestKey = 32;
constexpr int kHighestKey = 89;
// A meter: at most 64 beats, of 1/1 to 1/64.
constexpr long long kMostBeats = 64;
constexpr long long kShortestBeat = 64;  // 1/64
// A unit length or a tempo's beat from a whole note down to 1/256.
constexpr long long kShortestNoteValue = 256;
// A note's length: at most 1000 units, a unit divided by at most 1024.
constexpr long long kMostLengthFactor = 1000;
constexpr long long kMostLengthDivisor = 1024;
// Below this a tempo out of range is named in quarter notes; above, as written.
constexpr double kMostTempoToName = 1e9;
// Bars of one multi-bar rest, and events of a tune with its repeats played.
constexpr long long kMostRestBars = 1000;
constexpr std::size_t kMostPlayedEvents = 1000000;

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

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A field's value without its comment.
std::string Uncommented(const std::string& value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
    } else if (value[i] == '%') {
      return value.substr(0, i);
    }
  }
  return value;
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

bool IsNoteLetter(char c) {
  return std::string_view("ABCDEFGabcdefg").find(c) != std::string::npos;
}
bool IsDigitChar(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The fifths of a tonic: sharps of its major key.
int FifthsOfTonic(char letter, char accidental) {
  static const std::map<char, int> kFifths = {{'C', 0}, {'G', 1}, {'D', 2}, {'A', 3},
                                              {'E', 4}, {'B', 5}, {'F', -1}};
  int f = kFifths.at(letter);
  if (accidental == '#') f += 7;
  if (accidental == 'b') f -= 7;
  return f;
}

using Signature = std::array<int, 7>;  // the alteration of C to B

Signature SignatureOf(int sharps) {
  Signature s{};
  for (int i = 0; i < sharps; ++i) s[kSharpOrder[i]] = 1;
  for (int i = 0; i < -sharps; ++i) s[kFlatOrder[i]] = -1;
  return s;
}

int NaturalKey(int step) {
  const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
  return 12 * (octave + 1) + kSemitone[step - 7 * octave];
}

// The step of a sounding key written as near the step given as one sign
// allows: a double sharp or flat shows as its neighbour.
int SpelledStep(int step, int key) {
  while (key - NaturalKey(step) > 1) ++step;
  while (key - NaturalKey(step) < -1) --step;
  return step;
}

// A key of sharps moved by semitones: the key of fewer signs, and the steps
// its notes move by.
struct KeyMove {
  int sharps = 0;
  int steps = 0;
};
KeyMove MovedKey(int sharps, int semitones) {
  if (semitones == 0) return {sharps, 0};
  int moved = ((sharps + 7 * semitones) % 12 + 12) % 12;
  if (moved > 6) moved -= 12;
  const int fifths = moved - sharps;
  const int base = ((4 * fifths) % 7 + 7) % 7;
  const double near = semitones * 7.0 / 12.0;
  const int octaves = static_cast<int>(std::lround((near - base) / 7.0));
  return {moved, base + 7 * octaves};
}

// The key signature that holds these alterations, if one does.
std::optional<int> SharpsOf(const Signature& s) {
  for (int sharps = -7; sharps <= 7; ++sharps) {
    if (SignatureOf(sharps) == s) return sharps;
  }
  return std::nullopt;
}

// The body as written, before its repeats and parts are played out.
struct Written {
  enum class Mark { kNone, kStart, kEnd, kBoth, kSection, kEnding, kPart };
  Mark mark = Mark::kNone;
  AbcEvent event;           // kNone
  std::vector<int> passes;  // kEnding: the passes it plays on
  char part = 0;            // kPart
};
using WrittenBody = std::vector<Written>;

bool InList(const std::vector<int>& passes, int pass) {
  return std::find(passes.begin(), passes.end(), pass) != passes.end();
}

// The events of a stretch of music in the order abc2midi plays them: a
// repeat goes back to its |:, or without one to the last :| or the start;
// an ending plays on the passes it names and is skipped on the others.
std::vector<AbcEvent> PlayedOut(const WrittenBody& written, const SourcePlace& end) {
  std::vector<Written::Mark> marks;
  for (const Written& w : written) marks.push_back(w.mark);
  // A :| with no |: before it: the one before it starts its repeat too.
  bool start_at_beginning = false;
  bool open = false;
  std::optional<std::size_t> last_end;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] == Written::Mark::kStart) open = true;
    if (marks[i] == Written::Mark::kBoth) {
      if (!open && !last_end) start_at_beginning = true;
      open = true;
      last_end = i;
    }
    if (marks[i] == Written::Mark::kEnd) {
      if (!open) {
        if (last_end) {
          marks[*last_end] = Written::Mark::kBoth;
        } else {
          start_at_beginning = true;
        }
      }
      open = false;
      last_end = i;
    }
  }
  std::vector<AbcEvent> played;
  std::size_t start = 0;
  bool expect = start_at_beginning;
  int pass = 1;
  int most_passes = 2;
  for (std::size_t j = 0; j < written.size(); ++j) {
    const Written& w = written[j];
    switch (marks[j]) {
      case Written::Mark::kNone:
        if (w.event.kind == AbcEvent::Kind::kBar &&
            (played.empty() || played.back().kind == AbcEvent::Kind::kBar)) {
          break;
        }
        played.push_back(w.event);
        if (played.size() > kMostPlayedEvents) {
          throw AbcRefusal(end, "the tune played out is far longer than any song");
        }
        break;
      case Written::Mark::kStart:
        start = j + 1;
        expect = true;
        pass = 1;
        most_passes = 2;
        break;
      case Written::Mark::kEnd:
        if (pass == 1 ? expect : pass < most_passes) {
          ++pass;
          expect = false;
          j = start - 1;
        }
        break;
      case Written::Mark::kBoth:
        if (pass > 1 || !expect) {
          start = j + 1;
          expect = true;
          pass = 1;
          most_passes = 2;
        } else {
          ++pass;
          j = start - 1;
        }
        break;
      case Written::Mark::kSection:
      case Written::Mark::kPart:
        break;
      case Written::Mark::kEnding:
        if (!InList(w.passes, pass)) {
          // Skipped to the end of its section, which then counts as met.
          std::size_t k = j + 1;
          while (k < written.size() && marks[k] != Written::Mark::kEnd &&
                 marks[k] != Written::Mark::kStart && marks[k] != Written::Mark::kSection &&
                 marks[k] != Written::Mark::kPart && marks[k] != Written::Mark::kEnding) {
            ++k;
          }
          j = k - 1;
        } else if (most_passes < 4) {
          most_passes = pass + 1;
        }
        break;
    }
  }
  return played;
}

// A tie holds only over notes of one pitch that follow each other as played.
void UntieWhatIsNotTied(std::vector<AbcEvent>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!events[i].tied_to_next) continue;
    std::size_t k = i + 1;
    while (k < events.size() && events[k].kind == AbcEvent::Kind::kBar) ++k;
    if (k == events.size() || events[k].kind != AbcEvent::Kind::kNote ||
        events[k].key != events[i].key) {
      events[i].tied_to_next = false;
    }
  }
}

// The order of the parts a header's P: gives: A2B is AAB, (AB)2 is ABAB.
std::string PartOrder(const std::string& value) {
  std::vector<std::string> stack(1);
  std::string last;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (std::isupper(static_cast<unsigned char>(c))) {
      last = std::string(1, c);
      stack.back() += last;
    } else if (c == '(') {
      stack.emplace_back();
      last.clear();
    } else if (c == ')' && stack.size() > 1) {
      last = stack.back();
      stack.pop_back();
      stack.back() += last;
    } else if (IsDigitChar(c)) {
      std::size_t j = i;
      const auto n = WholeUpTo(DigitsAt(value, j), 100);
      i = j - 1;
      for (long long k = 1; n && k < *n && stack.back().size() < 1000; ++k) stack.back() += last;
      last.clear();
    }
  }
  return stack.front();
}

struct ParsedNote {
  int column = 0;
  int step = 0;  // as written, C0 = 0
  int alter = 0;
  int key = 0;
  Fraction length;
  bool tied = false;
};

class Reader {
 public:
  Reader(const BookTune& tune, const AbcOptions& options) : tune_in_(tune), options_(options) {}

  AbcTune read() {
    find_voices();
    for (const NumberedLine& l : tune_in_.file_header) {
      line_ = l.number;
      const std::string& text = l.text;
      if (IsField(text) && std::string_view("MLQ").find(text[0]) != std::string_view::npos) {
        header_field(text[0], Uncommented(text.substr(2)), 3);
      }
    }
    enum class Part { kBefore, kHeader, kBody };
    Part part = Part::kBefore;
    char last_field = 0;
    for (const NumberedLine& l : tune_in_.lines) {
      line_ = l.number;
      const std::string& text = l.text;
      const std::string trimmed = Trim(text);
      if (trimmed.rfind('%', 0) == 0) continue;
      const bool field = IsField(text);
      if (trimmed.empty()) {
        if (part == Part::kBody) break;
        if (part == Part::kHeader) refuse(1, "the header ends before its K: field");
        continue;
      }
      if (part != Part::kBody) {
        if (!field) {
          if (part == Part::kBefore) continue;  // free text before the tune
          refuse(1, "the header ends before its K: field");
        }
        part = Part::kHeader;
        if (text[0] == '+') continue;
        if (header_field(text[0], Uncommented(text.substr(2)), 3)) part = Part::kBody;
        continue;
      }
      if (field) {
        const char name = text[0] == '+' ? last_field : text[0];
        if (text[0] != '+') last_field = name;
        body_field(name, text[0] == '+' ? text.substr(2) : Uncommented(text.substr(2)), text[0]);
      } else {
        last_field = 0;
        music(text);
      }
    }
    if (!tune_in_.lines.empty()) line_ = tune_in_.lines.back().number;
    if (part != Part::kBody) refuse(1, "no tune: no K: field");
    if (options_.voice &&
        std::find(voices_.begin(), voices_.end(), *options_.voice) == voices_.end()) {
      std::string listed;
      for (const std::string& v : voices_) listed += (listed.empty() ? "" : ", ") + v;
      throw AbcRefusal({tune_in_.line, 1},
                       "no voice " + Quoted(*options_.voice) + " in the tune: " +
                           (voices_.empty() ? "it has no V: voices" : "its voices are " + listed));
    }
    tune_.events = played_out();
    UntieWhatIsNotTied(tune_.events);
    bool notes = false;
    for (const AbcEvent& e : tune_.events) notes = notes || e.kind == AbcEvent::Kind::kNote;
    if (!notes) refuse(1, "the tune has no notes");
    tune_.sharps = shown_key().sharps;
    for (const AbcEvent& e : tune_.events) {
      if (e.kind != AbcEvent::Kind::kBar) {
        tune_.tempo = e.tempo;
        tune_.sharps = e.sharps;
        break;
      }
    }
    tune_.transposed = options_.transpose;
    return tune_;
  }

 private:
  static bool IsField(const std::string& text) {
    return text.size() >= 2 &&
           (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '+') && text[1] == ':';
  }

  [[noreturn]] void refuse(int column, const std::string& why) const {
    throw AbcRefusal({line_, column}, why);
  }
  [[noreturn]] void refuse_at(SourcePlace at, const std::string& why) const {
    throw AbcRefusal(at, why);
  }

  void leave_out(const std::string& what, int column) {
    for (AbcLeftOut& l : tune_.left_out) {
      if (l.what == what) {
        ++l.count;
        return;
      }
    }
    tune_.left_out.push_back({what, {line_, column}, 1});
  }

  // The voices in the order first met, so that the first is known before
  // its music comes.
  void find_voices() {
    auto add = [&](const std::string& value) {
      std::istringstream words(Uncommented(value));
      std::string id;
      if (!(words >> id)) return;
      if (std::find(voices_.begin(), voices_.end(), id) == voices_.end()) voices_.push_back(id);
    };
    for (const NumberedLine& l : tune_in_.lines) {
      if (l.text.rfind("V:", 0) == 0) {
        add(l.text.substr(2));
      } else if (!IsField(l.text)) {
        for (std::size_t at = l.text.find("[V:"); at != std::string::npos;
             at = l.text.find("[V:", at + 1)) {
          const auto close = l.text.find(']', at);
          add(l.text.substr(at + 3,
                            close == std::string::npos ? std::string::npos : close - at - 3));
        }
      }
    }
    chosen_ = options_.voice ? *options_.voice : voices_.empty() ? "" : voices_.front();
  }

  // Music before any V: is the first voice's.
  bool in_voice() const {
    if (voice_.empty()) return voices_.empty() || chosen_ == voices_.front();
    return voice_ == chosen_;
  }

  void voice(const std::string& value) {
    std::istringstream words(value);
    std::string id;
    if (!(words >> id)) return;  // a lone V: is no voice at all
    voice_ = id;
    if (voice_ != chosen_) return;
    for (std::string word; words >> word;) {
      if (const auto clef = ClefOf(word); clef && !clef_fixed_) tune_.clef = *clef;
    }
    clef_fixed_ = true;
  }

  static std::optional<kv1::Clef> ClefOf(std::string word) {
    if (word.rfind("clef=", 0) == 0) word = word.substr(5);
    if (word == "treble") return kv1::Clef::kTreble;
    if (word == "treble-8") return kv1::Clef::kTrebleOctave;
    if (word == "bass") return kv1::Clef::kBass;
    return std::nullopt;
  }

  // A clef the staff cannot take, such as alto or bass3: for typesetting.
  static bool IsOtherClef(std::string word) {
    if (word.rfind("clef=", 0) == 0) return true;
    for (const char* name : {"treble", "bass", "alto", "tenor", "baritone", "perc"}) {
      if (word.rfind(name, 0) == 0) return true;
    }
    return false;
  }

  // True when the field ends the header.
  bool header_field(char name, const std::string& value, int column) {
    field_column_ = column;
    switch (name) {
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
        if (!unit_given_) unit_ = meter_below_three_quarters_ ? Fraction{1, 16} : Fraction{1, 8};
        key(value, true);
        return true;
      case 'P':
        parts_ = PartOrder(value);
        return false;
      case 'V':
        if (Trim(value).empty()) return false;
        {
          std::istringstream words(value);
          std::string id;
          words >> id;
          if (id == chosen_) {
            for (std::string word; words >> word;) {
              if (const auto clef = ClefOf(word)) tune_.clef = *clef;
            }
          }
        }
        return false;
      case 'U':
        user_symbol(value);
        return false;
      case 'W':
        leave_out("W: words", 1);
        return false;
      default:
        // Information (composer, origin, notes ...) and instructions for
        // typesetting: no part of a song.
        return false;
    }
  }

  void user_symbol(const std::string& value) {
    const std::string v = Trim(value);
    if (v.size() >= 2 && v[1] == '=') user_symbols_ += v[0];
  }

  void body_field(char name, const std::string& value, char written) {
    field_column_ = 3;
    if (name == 'V') {
      voice(value);
      return;
    }
    if (name == 'P') {
      part_label(value);
      return;
    }
    // A change of key, meter, unit or tempo before the voices begin is every voice's.
    const bool shared =
        voice_.empty() && std::string_view("KMLQ").find(name) != std::string_view::npos;
    if (!in_voice() && !shared) return;
    switch (name) {
      case 'w':
        lyrics(value, written == '+');
        return;
      case 'W':
        leave_out("W: words", 1);
        return;
      case 'L':
        unit(value);
        return;
      case 'M':
        meter(value);
        return;
      case 'K':
        key(value, false);
        return;
      case 'Q':
        tempo(value);
        return;
      case 'U':
        user_symbol(value);
        return;
      default:
        return;  // T: a subtitle, notes, instructions and the like
    }
  }

  void part_label(const std::string& value) {
    const std::string v = Trim(value);
    if (v.empty()) return;
    Written w;
    w.mark = Written::Mark::kPart;
    w.part = v[0];
    written_.push_back(w);
    body_parts_ = true;
  }

  void meter(const std::string& value) {
    std::string v = Trim(value);
    // Meters written side by side, as 2/4 3/4, take turns: the first leads.
    if (const auto space = v.find(' ');
        space != std::string::npos && v.find('+') == std::string::npos) {
      v = v.substr(0, space);
    }
    if (v == "C") v = "4/4";
    if (v == "C|") v = "2/2";
    if (v == "none" || v.empty()) {
      meter_below_three_quarters_ = false;
      bar_units_ = 0;
      return;
    }
    // (2+3)/8 counts as 2+3/8.
    v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '(' || c == ')'; }),
            v.end());
    const int column = field_column_;
    const std::string wanted = "a meter such as 4/4, 6/8, C or C| is wanted, not " + Quoted(v);
    const std::string too_much = "a meter of " + Quoted(v) + " is more than kv1 takes (at most " +
                                 std::to_string(kMostBeats) + " beats, of 1/1 to 1/" +
                                 std::to_string(kShortestBeat) + ")";
    const auto f = FractionOf(v);
    if (!f || !IsDigits(f->den)) refuse(column, wanted);
    // A sum such as 2+3/8 counts its beats together.
    long long beats = 0;
    std::istringstream parts(f->num);
    for (std::string part; std::getline(parts, part, '+');) {
      part = Trim(part);
      if (!IsDigits(part)) refuse(column, wanted);
      const auto n = WholeUpTo(part, kMostBeats);
      if (!n || beats + *n > kMostBeats) refuse(column, too_much);
      beats += *n;
    }
    if (f->num.empty() || f->num.back() == '+') refuse(column, wanted);
    const auto den = WholeUpTo(f->den, kShortestBeat);
    if (!den) refuse(column, too_much);
    if (beats == 0 || *den == 0) refuse(column, wanted);
    meter_below_three_quarters_ = 4 * beats < 3 * *den;
    compound_ = beats % 3 == 0 && beats >= 6;
    const long long units = beats * kWholeUnits;
    bar_units_ = units % *den == 0 ? static_cast<int>(units / *den) : 0;
  }

  // A unit length or a beat such as 1/8; none when not written as one.
  std::optional<Fraction> note_value(const std::string& v, const std::string& what) const {
    const auto f = FractionOf(v);
    if (!f || !IsDigits(f->num) || !IsDigits(f->den)) return std::nullopt;
    const auto num = WholeUpTo(f->num, kShortestNoteValue);
    const auto den = WholeUpTo(f->den, kShortestNoteValue);
    if (num && den && (*num == 0 || *den == 0)) return std::nullopt;
    if (!num || !den || *num > *den) {
      refuse(field_column_, what + " of " + Quoted(v) +
                                " is more than kv1 takes (1/1 at the longest, 1/" +
                                std::to_string(kShortestNoteValue) + " at the shortest)");
    }
    return Reduced(*num, *den);
  }

  void unit(const std::string& value) {
    const std::string v = Trim(value);
    const auto f = note_value(v, "a unit length");
    if (!f) refuse(field_column_, "a unit length such as 1/8 is wanted, not " + Quoted(v));
    unit_ = *f;
    unit_given_ = true;
  }

  void tempo(const std::string& value) {
    const int column = field_column_;
    std::string v = Trim(value);
    // A text such as "Allegro" may stand beside the beat.
    while (true) {
      const auto q = v.find('"');
      if (q == std::string::npos) break;
      const auto e = v.find('"', q + 1);
      if (e == std::string::npos) refuse(column, "a tempo text without its closing quote");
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
      // Beats written side by side, as 1/4 1/8=60, are one beat of their sum.
      std::istringstream parts(b);
      Fraction sum{0, 1};
      for (std::string part; parts >> part;) {
        const auto f = note_value(part, "a tempo's beat");
        if (!f) refuse(column, wanted);
        sum = Reduced(sum.num * f->den + f->num * sum.den, sum.den * f->den);
      }
      if (sum.num == 0) refuse(column, wanted);
      beat = sum;
    }
    const std::optional<double> per_minute = DecimalOf(bpm);
    if (!IsDecimal(bpm) || (per_minute && *per_minute <= 0)) {
      refuse(column, "a tempo such as 1/4=120 is wanted, not " + Quoted(v));
    }
    const double exact = per_minute ? *per_minute * 4.0 * static_cast<double>(beat.num) /
                                          static_cast<double>(beat.den)
                                    : HUGE_VAL;
    // Rounded only when in range of a long, never from infinity.
    if (!(exact < kMostTempoToName)) {
      refuse(column, "a tempo of " + Quoted(v) +
                         " is out of the player's range (20 to 1000 quarter notes a minute)");
    }
    const long quarters = std::lround(exact);
    if (quarters < 20 || quarters > 1000) {
      refuse(column, "a tempo of " + std::to_string(quarters) +
                         " quarter notes a minute: the player times 20 to 1000");
    }
    tempo_ = static_cast<int>(quarters);
  }

  void key(const std::string& value, bool header) {
    const int column = field_column_;
    std::istringstream in(value);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::optional<int> sharps;
    bool explicit_only = false;
    std::vector<std::pair<int, int>> accidentals;  // letter, alteration
    static const std::map<std::string, int> kModes = {
        {"", 0},     {"maj", 0},  {"ion", 0},  {"m", -3},  {"min", -3}, {"aeo", -3},
        {"mix", -1}, {"dor", -2}, {"phr", -4}, {"lyd", 1}, {"loc", -5}};
    auto mode_of = [&](const std::string& written) -> std::optional<int> {
      const std::string mode = Lower(written);
      const auto m = kModes.find(mode.size() > 3 ? mode.substr(0, 3) : mode);
      if (m == kModes.end()) return std::nullopt;
      return m->second;
    };
    for (std::size_t n = 0; n < words.size(); ++n) {
      const std::string word = words[n];
      if (const auto clef = ClefOf(word)) {
        if (header && !clef_fixed_) tune_.clef = *clef;
        continue;
      }
      if (IsOtherClef(word)) continue;
      if (word.find('=') != std::string::npos && word[0] != '=') {
        // name=value: octave= moves the notes; the others are for typesetting.
        if (word.rfind("octave=", 0) == 0) {
          const std::string n_text = word.substr(7);
          const bool minus = !n_text.empty() && n_text[0] == '-';
          const auto o = WholeUpTo(minus ? n_text.substr(1) : n_text, 4);
          if (!o) refuse(column, "an octave= of -4 to 4 is wanted, not " + Quoted(word));
          octave_shift_ = static_cast<int>(minus ? -*o : *o);
        }
        continue;
      }
      if (word == "exp") {
        explicit_only = true;
        continue;
      }
      if (word[0] == '^' || word[0] == '_' || word[0] == '=') {
        // Accidentals such as ^f _b, written apart or together.
        std::size_t i = 0;
        while (i < word.size()) {
          int alter = 0;
          while (i < word.size() && (word[i] == '^' || word[i] == '_' || word[i] == '=')) {
            alter += word[i] == '^' ? 1 : word[i] == '_' ? -1 : 0;
            ++i;
          }
          if (i >= word.size() || !IsNoteLetter(word[i]) || alter < -1 || alter > 1) {
            refuse(column, "a key's accidental such as ^f or _b is wanted, not " + Quoted(word));
          }
          accidentals.push_back(
              {kLetterSteps[std::toupper(static_cast<unsigned char>(word[i])) - 'A'], alter});
          ++i;
          while (i < word.size() && (word[i] == ',' || word[i] == '\'')) ++i;
        }
        continue;
      }
      if (!sharps) {
        if (word == "none") {
          sharps = 0;
          continue;
        }
        if (word == "HP") {
          sharps = 0;
          continue;
        }
        if (word == "Hp") {
          sharps = 2;
          continue;
        }
        const char letter = word[0];
        if (letter < 'A' || letter > 'G') {
          refuse(column, "a key such as G, Dm, Bb or F#mix is wanted, not " + Quoted(word));
        }
        std::size_t i = 1;
        char accidental = 0;
        if (i < word.size() && (word[i] == '#' || word[i] == 'b')) accidental = word[i++];
        // Signs run onto the tonic, as C^f^c^a, are no key's: abc2midi plays
        // the tonic's key alone.
        const std::size_t signs = word.find_first_of("^_=", i);
        const std::string mode = word.substr(i, signs == std::string::npos ? signs : signs - i);
        const auto m = mode_of(mode);
        if (!m) refuse(column, "the mode " + Quoted(mode) + " is none kv1 knows");
        sharps = FifthsOfTonic(letter, accidental) + *m;
        // A mode may follow as a word of its own.
        if (mode.empty() && n + 1 < words.size() &&
            std::isalpha(static_cast<unsigned char>(words[n + 1][0]))) {
          if (const auto m2 = mode_of(words[n + 1])) {
            sharps = *sharps + *m2;
            ++n;
          }
        }
        if (*sharps < -7 || *sharps > 7) {
          refuse(column, "the key " + Quoted(word) + " needs more than 7 signs");
        }
        continue;
      }
      refuse(column, "the key field holds " + Quoted(word) + ", which cannot be placed");
    }
    if (!sharps && accidentals.empty() && !explicit_only) {
      return;  // only a clef or the like: the key stays
    }
    const int base = sharps ? *sharps : sharps_;
    Signature s = explicit_only ? Signature{} : SignatureOf(base);
    for (const auto& [letter, alter] : accidentals) s[letter] = alter;
    signature_ = s;
    sharps_ = explicit_only ? SharpsOf(s).value_or(0) : base;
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
        refuse(static_cast<int>(start) + 1, "a length too long for any note: " + written() +
                                                " (at most " + std::to_string(kMostLengthFactor) +
                                                " units)");
      }
      num = *n;
    }
    long long den = 1;
    while (i < s.size() && s[i] == '/') {
      ++i;
      const std::string_view by = DigitsAt(s, i);
      const auto d = by.empty() ? std::optional<long long>(2) : WholeUpTo(by, kMostLengthDivisor);
      if (!d || *d == 0 || den * *d > kMostLengthDivisor) {
        refuse(static_cast<int>(start) + 1, "a length too short for any note: " + written() +
                                                " (a unit divided by at most " +
                                                std::to_string(kMostLengthDivisor) + ")");
      }
      den *= *d;
    }
    if (num == 0) refuse(static_cast<int>(start) + 1, "a length of 0");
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

  AbcEvent* last_event() {
    for (auto w = written_.rbegin(); w != written_.rend(); ++w) {
      if (w->mark == Written::Mark::kNone) return &w->event;
    }
    return nullptr;
  }

  const AbcEvent* last_note() const { return last_note_ ? &written_[*last_note_].event : nullptr; }

  void push_mark(Written::Mark mark, std::vector<int> passes = {}) {
    Written w;
    w.mark = mark;
    w.passes = std::move(passes);
    written_.push_back(w);
  }

  void push_event(const AbcEvent& e) {
    Written w;
    w.event = e;
    written_.push_back(w);
  }

  void bar_line(int column) {
    alters_.clear();
    ++bar_;
    broken_ = {0, 0};
    AbcEvent e;
    e.kind = AbcEvent::Kind::kBar;
    e.at = {line_, column};
    push_event(e);
  }

  // Ending numbers such as 1, 2 or 1,3 or 1-3 at s[i].
  std::vector<int> passes_at(const std::string& s, std::size_t& i, int column) {
    std::vector<int> passes;
    while (i < s.size() && IsDigitChar(s[i])) {
      const auto n = WholeUpTo(DigitsAt(s, i), 9);
      if (!n || *n == 0) refuse(column, "an ending of 1 to 9 is wanted");
      int last = static_cast<int>(*n);
      if (i + 1 < s.size() && s[i] == '-' && IsDigitChar(s[i + 1])) {
        ++i;
        const auto m = WholeUpTo(DigitsAt(s, i), 9);
        if (!m || *m < *n) refuse(column, "an ending of 1 to 9 is wanted");
        for (int k = last; k <= *m; ++k) passes.push_back(k);
      } else {
        passes.push_back(last);
      }
      if (i + 1 < s.size() && s[i] == ',' && IsDigitChar(s[i + 1])) ++i;
    }
    return passes;
  }

  // A bar line with its repeat marks and ending, such as :|2 or |:.
  void bar_mark(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    std::size_t j = i;
    while (j < s.size() && (s[j] == '|' || s[j] == ':' || s[j] == ']' ||
                            (s[j] == '[' && j + 1 < s.size() && s[j + 1] == '|'))) {
      ++j;
    }
    const std::string run = s.substr(i, j - i);
    i = j;
    if (run == ":" && !written_.empty() && written_.back().mark == Written::Mark::kNone &&
        written_.back().event.kind == AbcEvent::Kind::kBar) {
      push_mark(Written::Mark::kStart);  // | : written apart
      return;
    }
    if (run.find('|') == std::string::npos && run != "::") {
      refuse(column, "'" + Quoted(run) + "' is no bar line kv1 knows");
    }
    const bool ends = run[0] == ':';
    const bool starts = run.back() == ':';
    bar_line(column);
    if (ends && starts) {
      push_mark(Written::Mark::kBoth);
    } else if (ends) {
      push_mark(Written::Mark::kEnd);
    } else if (starts) {
      push_mark(Written::Mark::kStart);
    } else if (run.find("||") != std::string::npos || run.find("|]") != std::string::npos ||
               run.find("[|") != std::string::npos) {
      push_mark(Written::Mark::kSection);
    }
    std::size_t k = i;
    if (k < s.size() && s[k] == '[' && k + 1 < s.size() && IsDigitChar(s[k + 1])) ++k;
    if (k < s.size() && IsDigitChar(s[k])) {
      i = k;
      push_mark(Written::Mark::kEnding, passes_at(s, i, column));
    }
  }

  // Skips to the closing character; refused when the line has none.
  std::size_t closing(const std::string& s, std::size_t i, char close, const std::string& what) {
    const auto e = s.find(close, i + 1);
    if (e == std::string::npos)
      refuse(static_cast<int>(i) + 1, what + " without its closing " + std::string(1, close));
    return e + 1;
  }

  void inline_field(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    const std::size_t end = closing(s, i, ']', "a field inside the music");
    const char name = s[i + 1];
    const std::string value = s.substr(i + 3, end - i - 4);
    i = end;
    field_column_ = column + 3;
    if (name == 'V') {
      voice(value);
      return;
    }
    if (name == 'P') {
      part_label(value);
      return;
    }
    const int saved = field_column_;
    switch (name) {
      case 'K':
        key(value, false);
        break;
      case 'M':
        meter(value);
        break;
      case 'L':
        unit(value);
        break;
      case 'Q':
        tempo(value);
        break;
      case 'U':
        user_symbol(value);
        break;
      default:
        break;  // I:, r:, N: and the like
    }
    field_column_ = saved;
  }

  void music(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
      if (!in_voice()) {
        // Another voice's music, up to where this line turns to another.
        i = s.find("[V:", i);
        if (i == std::string::npos) return;
        inline_field(s, i);
        continue;
      }
      const char c = s[i];
      const int column = static_cast<int>(i) + 1;
      if (c == '%') return;
      if (c == ' ' || c == '\t' || c == '`' || c == 'y' || c == '\\' || c == '\r') {
        ++i;
        continue;
      }
      if (c == '[' && i + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1])) &&
          s[i + 2] == ':') {
        inline_field(s, i);
        continue;
      }
      if (c == '|' || c == ':' || (c == '[' && i + 1 < s.size() && s[i + 1] == '|')) {
        bar_mark(s, i);
        continue;
      }
      if (c == '[' && i + 1 < s.size() && IsDigitChar(s[i + 1])) {
        ++i;
        push_mark(Written::Mark::kEnding, passes_at(s, i, column));
        continue;
      }
      if (c == '[') {
        chord(s, i);
        continue;
      }
      if (c == '"') {
        i = closing(s, i, '"', "a chord symbol or annotation");
        leave_out("chord symbols and annotations", column);
        continue;
      }
      if (c == '!' || c == '+') {
        const auto e = s.find(c, i + 1);
        if (e == std::string::npos) {
          ++i;  // a lone mark: a line break for typesetting
          continue;
        }
        i = e + 1;
        leave_out("decorations", column);
        continue;
      }
      if (std::string_view("~.HJLMOPSTuv").find(c) != std::string_view::npos ||
          user_symbols_.find(c) != std::string::npos) {
        ++i;
        leave_out("decorations", column);
        continue;
      }
      if (c == '{') {
        i = closing(s, i, '}', "grace notes");
        leave_out("grace notes", column);
        continue;
      }
      if (c == '&') {
        // An overlay of a second voice in the bar: the first is the melody.
        while (i < s.size() && s[i] != '|' && s[i] != ':') ++i;
        leave_out("voice overlays (&)", column);
        continue;
      }
      if (c == ')') {
        ++i;
        continue;
      }
      if (c == '(') {
        if (i + 1 < s.size() && IsDigitChar(s[i + 1])) {
          tuplet(s, i);
        } else {
          ++i;
          leave_out("slurs", column);
        }
        continue;
      }
      if (c == '-') {
        AbcEvent* before = last_event();
        if (before == nullptr || before->kind != AbcEvent::Kind::kNote) {
          refuse(column, "a tie after no note");
        }
        before->tied_to_next = true;
        tie_open_ = true;
        ++i;
        continue;
      }
      if (c == '>' || c == '<') {
        broken_rhythm(s, i);
        continue;
      }
      if (c == 'z' || c == 'x') {
        ++i;
        const Fraction f = length_at(s, i);
        rest(units_of(f, column), column);
        continue;
      }
      if (c == 'Z' || c == 'X') {
        ++i;
        const std::string_view digits = DigitsAt(s, i);
        const auto bars =
            digits.empty() ? std::optional<long long>(1) : WholeUpTo(digits, kMostRestBars);
        if (!bars || *bars == 0) {
          refuse(column, "a rest of 1 to " + std::to_string(kMostRestBars) + " bars is wanted");
        }
        if (bar_units_ == 0) refuse(column, "a rest of whole bars with no meter to measure them");
        for (long long b = 0; b < *bars; ++b) {
          if (b > 0) bar_line(column);
          rest(bar_units_, column);
        }
        continue;
      }
      if (c == '^' || c == '_' || c == '=' || IsNoteLetter(c)) {
        ParsedNote n = parse_note(s, i);
        push_note(n, units_of(n.length, n.column));
        continue;
      }
      refuse(column, std::string("'") + c + "' is no ABC kv1 can place");
    }
  }

  void broken_rhythm(const std::string& s, std::size_t& i) {
    const char c = s[i];
    const int column = static_cast<int>(i) + 1;
    std::size_t j = i;
    while (j < s.size() && s[j] == c) ++j;
    const int count = static_cast<int>(j - i);
    if (count > 2) refuse(column, "a broken rhythm of more than two marks");
    AbcEvent* before = last_event();
    if (before == nullptr || before->kind == AbcEvent::Kind::kBar) {
      refuse(column, "a broken rhythm after no note");
    }
    // > lengthens the first by a half (>> by three quarters), < the second.
    const Fraction longer = count == 1 ? Fraction{3, 2} : Fraction{7, 4};
    const Fraction shorter = count == 1 ? Fraction{1, 2} : Fraction{1, 4};
    const Fraction first = c == '>' ? longer : shorter;
    before->units = scaled(before->units, first, column);
    broken_ = c == '>' ? shorter : longer;
    i = j;
  }

  void tuplet(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    std::size_t j = i + 1;
    auto wanted = [&] {
      std::size_t k = j;
      while (k < s.size() && (s[k] == ':' || IsDigitChar(s[k]))) ++k;
      return "a tuplet of 2 to 9 notes such as (3 or (3:2:3 is wanted, not " +
             Quoted(std::string_view(s).substr(i, k - i));
    };
    auto number = [&]() -> std::optional<long long> {
      if (j >= s.size() || !IsDigitChar(s[j])) return std::nullopt;
      std::size_t k = j;
      const std::string_view d = DigitsAt(s, k);
      const auto n = WholeUpTo(d, 9);
      if (!n || *n < 1) refuse(column, wanted());
      j = k;
      return n;
    };
    const auto p = number();
    if (!p || *p < 2) refuse(column, wanted());
    std::optional<long long> q;
    std::optional<long long> r;
    if (j < s.size() && s[j] == ':') {
      ++j;
      q = number();
      if (j < s.size() && s[j] == ':') {
        ++j;
        r = number();
      }
    }
    if (tuplet_left_ > 0) refuse(column, "a tuplet inside a tuplet");
    const int notes = static_cast<int>(*p);
    const int standard = notes == 2 || notes == 4 || notes == 8 ? 3
                         : notes == 3 || notes == 6             ? 2
                         : compound_                            ? 3
                                                                : 2;
    tuplet_notes_ = notes;
    tuplet_in_time_of_ = q ? static_cast<int>(*q) : standard;
    tuplet_left_ = r ? static_cast<int>(*r) : notes;
    tuplet_of_ = tuplet_left_;
    i = j;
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

  void place_in_tuplet(AbcEvent& e) {
    if (tuplet_left_ == 0) return;
    e.tuplet_place = tuplet_of_ - tuplet_left_ + 1;
    e.tuplet_of = tuplet_of_;
    e.tuplet_notes = tuplet_notes_;
    e.tuplet_in_time_of = tuplet_in_time_of_;
    --tuplet_left_;
  }

  void rest(int units, int column) {
    if (tie_open_) {
      leave_out("ties to no note of their pitch", column);
      tie_open_ = false;
      if (last_note_) written_[*last_note_].event.tied_to_next = false;
    }
    AbcEvent e;
    e.kind = AbcEvent::Kind::kRest;
    e.at = {line_, column};
    e.units = apply_broken(units, column);
    e.tempo = tempo_;
    e.sharps = shown_key().sharps;
    place_in_tuplet(e);
    push_event(e);
  }

  KeyMove shown_key() const { return MovedKey(sharps_, options_.transpose); }

  ParsedNote parse_note(const std::string& s, std::size_t& i) {
    ParsedNote n;
    n.column = static_cast<int>(i) + 1;
    std::optional<int> accidental;
    if (s[i] == '^' || s[i] == '_' || s[i] == '=') {
      const char a = s[i++];
      int alter = a == '^' ? 1 : a == '_' ? -1 : 0;
      if (a != '=' && i < s.size() && s[i] == a) {
        alter *= 2;
        ++i;
      }
      if (i < s.size() && s[i] == '/') refuse(n.column, "quarter tones cannot be placed");
      accidental = alter;
    }
    if (i >= s.size() || !IsNoteLetter(s[i])) refuse(n.column, "an accidental with no note");
    const char letter = s[i++];
    const bool lower = std::islower(static_cast<unsigned char>(letter)) != 0;
    int octave = kMiddleCOctave + (lower ? 1 : 0) + octave_shift_;
    while (i < s.size() && (s[i] == '\'' || s[i] == ',')) {
      octave += s[i++] == '\'' ? 1 : -1;
      // Refused before a long run of marks could count past an int.
      if (octave < kLowestOctave || octave > kHighestOctave) refuse_range(n.column, 0);
    }
    const int letter_step = kLetterSteps[std::toupper(static_cast<unsigned char>(letter)) - 'A'];
    n.step = 7 * octave + letter_step;
    if (accidental) {
      n.alter = *accidental;
      alters_[n.step] = n.alter;
    } else if (const auto a = alters_.find(n.step); a != alters_.end()) {
      n.alter = a->second;
    } else {
      n.alter = signature_[static_cast<std::size_t>(letter_step)];
    }
    if (tie_open_ && !accidental) {
      // A tie keeps its pitch into the next bar.
      if (const AbcEvent* before = last_event();
          before != nullptr && before->written_step == n.step) {
        n.alter = before->written_alter;
      }
    }
    n.key = NaturalKey(n.step) + n.alter;
    n.length = length_at(s, i);
    return n;
  }

  [[noreturn]] void refuse_range(int column, int key) const {
    std::string why = "a note outside the player's range (MIDI keys 32 to 89, G#1 to F6)";
    if (key != 0) {
      const int octaves =
          key < kLowestKey ? (kLowestKey - key + 11) / 12 : -((key - kHighestKey + 11) / 12);
      why +=
          " (--transpose " + std::to_string(options_.transpose + 12 * octaves) + " moves the tune)";
    }
    refuse(column, why);
  }

  void push_note(const ParsedNote& n, int units) {
    AbcEvent e;
    e.at = {line_, n.column};
    e.written_step = n.step;
    e.written_alter = n.alter;
    const KeyMove moved = shown_key();
    e.key = n.key + options_.transpose;
    e.step = SpelledStep(n.step + moved.steps, e.key);
    e.alter = e.key - NaturalKey(e.step);
    e.units = apply_broken(units, n.column);
    e.tempo = tempo_;
    e.sharps = moved.sharps;
    if (e.key < kLowestKey || e.key > kHighestKey) refuse_range(n.column, e.key);
    if (tie_open_) {
      const AbcEvent* before = last_note();
      if (before != nullptr && before->key != e.key) {
        leave_out("ties to no note of their pitch", n.column);
      }
      tie_open_ = false;
    }
    place_in_tuplet(e);
    push_event(e);
    last_note_ = written_.size() - 1;
    if (n.tied) {
      last_event()->tied_to_next = true;
      tie_open_ = true;
    }
    lyric_notes_.push_back({written_.size() - 1, bar_});
  }

  // A chord sounds its highest note, as long as its first.
  void chord(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    ++i;
    std::vector<ParsedNote> notes;
    while (i < s.size() && s[i] != ']') {
      const char c = s[i];
      if (c == '^' || c == '_' || c == '=' || IsNoteLetter(c)) {
        notes.push_back(parse_note(s, i));
        if (i < s.size() && s[i] == '-') {
          notes.back().tied = true;
          ++i;
        }
      } else if (c == '!' || c == '+' || c == '"') {
        i = closing(s, i, c, c == '"' ? "a chord symbol or annotation" : "a decoration");
      } else if (c == ' ' || c == '\t' || c == '.' || c == '~' || c == '(' || c == ')') {
        ++i;
      } else {
        refuse(static_cast<int>(i) + 1,
               std::string("'") + c + "' is no note of a chord kv1 can place");
      }
    }
    if (i >= s.size()) refuse(column, "a chord without its closing ]");
    ++i;
    if (notes.empty()) refuse(column, "a chord of no notes");
    const Fraction after = length_at(s, i);
    const Fraction first = notes.front().length;
    ParsedNote top = notes.front();
    for (const ParsedNote& n : notes) {
      if (n.key > top.key) top = n;
    }
    if (notes.size() > 1) leave_out("notes of chords below the highest", column);
    top.column = column;
    if (i < s.size() && s[i] == '-') {
      top.tied = true;
      ++i;
    }
    push_note(top, units_of(Reduced(first.num * after.num, first.den * after.den), column));
  }

  void lyrics(const std::string& value, bool continued) {
    if (!continued) {
      lyric_skip_ = lyric_notes_.empty();
      if (lyric_skip_) {
        // A second verse under the same notes.
        leave_out("w: verses past the first", 1);
        return;
      }
      lyric_block_ = std::move(lyric_notes_);
      lyric_notes_.clear();
      lyric_next_ = 0;
    }
    if (lyric_skip_) return;
    int bar_of_last = -1;  // the bar of the note the last syllable or skip took
    bool past = false;
    auto take = [&](int column) -> std::optional<std::size_t> {
      if (lyric_next_ >= lyric_block_.size()) {
        if (!past) leave_out("syllables past the last note", column);
        past = true;
        return std::nullopt;
      }
      bar_of_last = lyric_block_[lyric_next_].bar;
      return lyric_block_[lyric_next_++].event;
    };
    auto attach = [&](const std::string& syllable, int column) {
      if (const auto e = take(column)) written_[*e].event.syllable = syllable;
    };
    std::string syllable;
    int start = 0;
    const std::size_t offset = 2;  // after "w:"
    auto flush = [&](bool hyphen) {
      if (!syllable.empty()) attach(hyphen ? syllable + "-" : syllable, start);
      syllable.clear();
    };
    const std::string text = Uncommented(value);
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const int column = static_cast<int>(i + offset) + 1;
      if (c == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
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
        while (lyric_next_ < lyric_block_.size() && lyric_block_[lyric_next_].bar == bar_of_last) {
          ++lyric_next_;
        }
      } else if (c == '~') {
        if (syllable.empty()) start = column;
        syllable += ' ';
      } else if (c == '\\' && i + 1 == text.size()) {
        // continued on the next w: line
      } else {
        if (syllable.empty()) start = column;
        syllable += c;
      }
    }
    flush(false);
  }

  // The written body in the order it plays: by the header's P: when the
  // body labels its parts, else as written.
  std::vector<AbcEvent> played_out() {
    const SourcePlace end{line_, 1};
    if (!body_parts_ || parts_.size() < 2) return PlayedOut(written_, end);
    std::map<char, WrittenBody> parts;
    WrittenBody intro;
    WrittenBody* into = &intro;
    for (const Written& w : written_) {
      if (w.mark == Written::Mark::kPart) {
        into = &parts[w.part];
        continue;
      }
      into->push_back(w);
    }
    std::vector<AbcEvent> played = PlayedOut(intro, end);
    for (char p : parts_) {
      const auto part = parts.find(p);
      if (part == parts.end()) continue;
      const std::vector<AbcEvent> more = PlayedOut(part->second, end);
      for (const AbcEvent& e : more) {
        if (e.kind == AbcEvent::Kind::kBar &&
            (played.empty() || played.back().kind == AbcEvent::Kind::kBar)) {
          continue;
        }
        played.push_back(e);
        if (played.size() > kMostPlayedEvents) {
          throw AbcRefusal(end, "the tune played out is far longer than any song");
        }
      }
    }
    return played;
  }

  struct LyricNote {
    std::size_t event = 0;
    int bar = 0;
  };

  const BookTune& tune_in_;
  const AbcOptions& options_;
  int line_ = 0;
  int field_column_ = 3;
  AbcTune tune_;
  WrittenBody written_;
  Fraction unit_{1, 8};
  bool unit_given_ = false;
  bool meter_below_three_quarters_ = false;
  bool compound_ = false;
  int bar_units_ = kWholeUnits;
  int tempo_ = 120;
  int sharps_ = 0;  // the signature as shown
  Signature signature_{};
  int octave_shift_ = 0;
  std::string user_symbols_;
  std::vector<std::string> voices_;
  std::string chosen_;
  std::string voice_;
  bool clef_fixed_ = false;
  std::string parts_;
  bool body_parts_ = false;
  std::map<int, int> alters_;  // the bar's accidentals by step
  int bar_ = 0;
  bool tie_open_ = false;
  std::optional<std::size_t> last_note_;  // in written_
  int tuplet_left_ = 0;
  int tuplet_of_ = 0;
  int tuplet_notes_ = 0;
  int tuplet_in_time_of_ = 0;
  Fraction broken_{0, 0};
  std::vector<LyricNote> lyric_notes_;
  std::vector<LyricNote> lyric_block_;  // the notes the w: line and its +: lines take
  std::size_t lyric_next_ = 0;
  bool lyric_skip_ = false;
};

}  // namespace

AbcRefusal::AbcRefusal(SourcePlace at, const std::string& why)
    : std::runtime_error(std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + why),
      at_(at) {}

std::string WhyLeftOut(const std::string& what) {
  if (what == "chord symbols and annotations" || what == "decorations" || what == "slurs") {
    return "the player has no symbols for them";
  }
  if (what == "grace notes") return "they take no time of their own";
  if (what == "notes of chords below the highest" || what == "voice overlays (&)") {
    return "the player sounds one note at a time";
  }
  if (what == "W: words") return "a song holds only the words under its staves";
  if (what == "ties to no note of their pitch") return "a tie joins two notes of one pitch";
  return "a song holds one syllable a note";
}

AbcTune ReadAbcTune(const BookTune& tune, const AbcOptions& options) {
  return Reader(tune, options).read();
}

AbcTune ReadAbc(const std::string& text, const AbcOptions& options) {
  const std::vector<BookTune> tunes = SplitTuneBook(text);
  if (tunes.size() > 1) {
    throw AbcRefusal({tunes[1].line, 1}, "a second tune: kv1 reads one tune a file");
  }
  return ReadAbcTune(tunes.front(), options);
}

}  // namespace kv1tool
