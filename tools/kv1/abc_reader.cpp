/*
 * Turns one tune of a tune book into the list of events the player sounds. The Reader goes through
 * the lines once: fields set the state in effect (unit, meter, key, clef, tempo, voice), and music
 * lines append notes, rests, bars and repeat marks to written_, each note and rest stamped with
 * that state. The voices are found beforehand, since only the chosen one's music is read. At the
 * end the written body is played out through its repeats and parts. What cannot be held either
 * throws an AbcRefusal with its line and column or is counted by leave_out() while reading goes
 * on.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "abc_key.h"
#include "abc_lyrics.h"
#include "abc_number.h"
#include "abc_repeats.h"
#include "abc_text.h"
#include "abc_time_fields.h"
#include "abc_tune.h"

namespace kv1tool {
namespace {

constexpr int kMiddleCOctave = 4;
// Octave marks past these leave the player's range whatever the letter.
constexpr int kLowestOctave = -12;
constexpr int kHighestOctave = 20;
// A note's length: at most 1000 units, a unit divided by at most 1024.
constexpr long long kMostLengthFactor = 1000;
// Holds for the product of all the slashes of a length, not for each alone.
constexpr long long kMostLengthDivisor = 1024;
// Bars of one multi-bar rest.
constexpr long long kMostRestBars = 1000;

// A note as parsed, before transposing and before its length is turned into units. Only chord()
// sets tied; the - after a lone note is read by music() itself.
struct ParsedNote {
  int column = 0;
  int step = 0;  // as written, C0 = 0
  int alter = 0;
  int key = 0;
  Fraction length;
  bool tied = false;
};

// Reads one tune and is then used up: read() resets none of its state. It keeps references to the
// tune and the options, so both must outlive it.
class Reader {
 public:
  Reader(const BookTune& tune, const AbcOptions& options) : tune_in_(tune), options_(options) {}

  AbcTune read() {
    find_voices();
    // Of the fields above the tunes only meter, unit and tempo carry over. An L: here counts as
    // given, so the tune's K: will not derive a unit from the meter.
    for (const NumberedLine& l : tune_in_.file_header) {
      line_ = l.number;
      const std::string& text = l.text;
      if (IsField(text) && std::string_view("MLQ").find(text[0]) != std::string_view::npos) {
        header_field(text[0], Uncommented(text.substr(2)));
      }
    }
    enum class Part { kBefore, kHeader, kBody };
    Part part = Part::kBefore;
    char last_field = 0;
    bool text_block = false;        // between %%begintext and %%endtext
    bool header_continued = false;  // a header line ended with a backslash
    for (const NumberedLine& l : tune_in_.lines) {
      line_ = l.number;
      const std::string& text = l.text;
      const std::string trimmed = Trim(text);
      // The text block is tested before comment lines are skipped, because its own markers begin
      // with % and would be lost as comments.
      if (trimmed.rfind("%%begintext", 0) == 0) text_block = true;
      if (trimmed.rfind("%%endtext", 0) == 0) {
        text_block = false;
        continue;
      }
      if (text_block || trimmed.rfind('%', 0) == 0) continue;
      const bool field = IsField(text);
      if (trimmed.empty()) {
        // A blank line ends the tune once the body has begun. A line holding only a comment was
        // skipped above, so it ends nothing.
        if (part == Part::kBody) break;
        if (part == Part::kHeader) refuse(1, "the header ends before its K: field");
        continue;
      }
      if (part != Part::kBody) {
        // The old flag is saved before this line's own ending replaces it, so in a run of lines
        // that each end in a backslash every line after the first is skipped.
        const bool continuation = header_continued;
        header_continued = Trim(Uncommented(text)).ends_with('\\');
        if (continuation) continue;  // the rest of a title or the like
        if (!field) {
          if (part == Part::kBefore) continue;  // free text before the tune
          refuse(1, "the header ends before its K: field");
        }
        part = Part::kHeader;
        if (text[0] == '+') continue;
        if (header_field(text[0], Uncommented(text.substr(2)))) part = Part::kBody;
        continue;
      }
      if (field) {
        // A +: line goes on with the field before it. Music resets last_field to 0, so a +: right
        // after music reaches body_field() under no name and does nothing.
        const char name = text[0] == '+' ? last_field : text[0];
        if (text[0] != '+') last_field = name;
        body_field(name, text[0] == '+' ? text.substr(2) : Uncommented(text.substr(2)), text[0]);
      } else {
        last_field = 0;
        music(text);
      }
    }
    // From here on a refusal names the tune's last line, as the faults found below belong to no
    // single line.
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
    // Ties are settled on the events as played out, not as written: a repeat or a part order can
    // put another note after a tied one than the one that follows it on paper.
    tune_.events = PlayedOutInParts(written_, parts_, {line_, 1});
    UntieWhatIsNotTied(tune_.events);
    bool notes = false;
    for (const AbcEvent& e : tune_.events) notes = notes || e.kind == AbcEvent::Kind::kNote;
    if (!notes) refuse(1, "the tune has no notes");
    tune_.sharps = shown_key().sharps;
    tune_.clef = clef_;
    // The opening tempo, key and clef are those of the first note or rest as played, so a change
    // in the body ahead of all music counts as the opening state. Bars are passed over because
    // bar_line() gives them none of the three.
    for (const AbcEvent& e : tune_.events) {
      if (e.kind != AbcEvent::Kind::kBar) {
        tune_.tempo = e.tempo;
        tune_.sharps = e.sharps;
        tune_.clef = e.clef;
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

  // Counts by the wording of `what` and keeps only the place of the first case. Ten slurs become
  // one entry with a count of 10, so the same thing must be named with the same words at each
  // call.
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
          // For "[V:2 clef=bass]" at 0 the bracket closes at 14, which gives the 11 characters "2
          // clef=bass"; add() takes the first word as the ID. With no ] the rest of the line is
          // taken.
          const auto close = l.text.find(']', at);
          add(l.text.substr(at + 3,
                            close == std::string::npos ? std::string::npos : close - at - 3));
        }
      }
    }
    // Without a voice asked for, the first one met is read. With no voices at all this stays
    // empty, and in_voice() then accepts all music.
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
    // The voice is switched before the test below, so that music of a voice not chosen is passed
    // over from here. Its clef words must not touch clef_, which belongs to the chosen voice
    // alone.
    voice_ = id;
    if (voice_ != chosen_) return;
    voice_clefs(words, false);
  }

  // The clef and octave words after a voice's ID.
  void voice_clefs(std::istringstream& words, bool header) {
    for (std::string word; words >> word;) {
      // The octave goes first, because take_clef() looks at clef_octave_ to decide which treble
      // clef to show.
      if (const auto octave = ClefOctaveOf(word)) clef_octave(*octave, header);
      if (const auto clef = ClefOf(word)) take_clef(*clef);
    }
  }

  // As abc2midi: an octave the header's clef gives holds for the whole tune.
  void clef_octave(int octaves, bool header) {
    // Once the header has given an octave other than 0, later clefs no longer change it. After a
    // header treble-8 the octave stays at -1 even when a body field names a plain clef. A header
    // clef that moves nothing sets no such lock.
    if (header_clef_octave_) return;
    clef_octave_ = octaves;
    header_clef_octave_ = header && octaves != 0;
  }

  // The staff shows the notes where abc2midi sounds them: a treble clef
  // after the header's treble-8 still sounds an octave down.
  void take_clef(kv1::Clef clef) {
    if (clef == kv1::Clef::kTreble && header_clef_octave_ && clef_octave_ == -1) {
      clef = kv1::Clef::kTrebleOctave;
    }
    clef_ = clef;
  }

  // True when the field ends the header.
  bool header_field(char name, const std::string& value) {
    // The value begins after the letter and the colon, so a refusal inside it points to column 3.
    // inline_field() sets its own column instead.
    field_column_ = 3;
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
        // The default unit is settled only here, when the header's M: fields have been read and no
        // note has been measured yet: a meter below 3/4 gives sixteenths, others eighths. A change
        // of meter in the body leaves the unit alone.
        if (!unit_given_) unit_ = meter_below_three_quarters_ ? Fraction{1, 16} : Fraction{1, 8};
        key(value, true);
        return true;
      case 'P':
        parts_ = PartOrder(value);
        return false;
      case 'V':
        if (Trim(value).empty()) return false;
        {
          // A V: in the header describes a voice but does not switch to it: voice_ stays empty, so
          // the music that follows still counts as the first voice's.
          std::istringstream words(value);
          std::string id;
          words >> id;
          if (id == chosen_) voice_clefs(words, true);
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

  // Keeps only the letter being defined, not its meaning, since music() counts such a letter among
  // the decorations left out.
  void user_symbol(const std::string& value) {
    const std::string v = Trim(value);
    if (v.size() >= 2 && v[1] == '=') user_symbols_ += v[0];
  }

  // `name` is the field in effect and `written` the character on the line, which is + for a
  // continuation. Voice and part fields come before the voice test: V: is what changes its
  // outcome, and a part label holds for the whole tune whichever voice is current.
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
        lyrics_.line(value, written == '+', written_,
                     [this](const std::string& what, int column) { leave_out(what, column); });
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
    // A part is known by one character, so "A" and "Alto" would be the same part.
    w.part = v[0];
    written_.push_back(w);
  }

  void meter(const std::string& value) {
    const Meter m = ReadMeter(value, {line_, field_column_});
    meter_below_three_quarters_ = m.below_three_quarters;
    bar_units_ = m.bar_units;
    // A meter that does not settle this leaves the earlier answer in force. tuplet() needs it for
    // the default time of 5, 7 and 9 notes.
    if (m.compound) compound_ = *m.compound;
  }

  void unit(const std::string& value) {
    unit_ = ReadUnit(value, {line_, field_column_});
    unit_given_ = true;
  }

  void tempo(const std::string& value) {
    if (const auto t = ReadTempo(value, unit_, {line_, field_column_})) tempo_ = *t;
  }

  void key(const std::string& value, bool header) {
    const KeyField k = ReadKeyField(value, sharps_, {line_, field_column_});
    // Octaves before the clef, for the same reason as in voice_clefs(). A field that gives no
    // signature, such as one naming only a clef, leaves signature_ and sharps_ as they were; the
    // two change together.
    for (int octaves : k.clef_octaves) clef_octave(octaves, header);
    if (k.clef) take_clef(*k.clef);
    if (k.octave) octave_shift_ = *k.octave;
    if (k.sharps) {
      signature_ = k.signature;
      sharps_ = *k.sharps;
    }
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
      // Both factors are at most 1024 when multiplied, so the product cannot overflow before it is
      // compared.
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
    // With an eighth as the unit, a length of 3/2 gives 3 * 96 / (2 * 8) = 18. The division must
    // come out even: a sixty-fourth would be 1.5 units and is refused rather than rounded.
    const long long num = f.num * unit_.num * kWholeUnits;
    const long long den = f.den * unit_.den;
    if (num % den != 0) {
      refuse(column, "a length no note of the player has (shorter than a thirty-second)");
    }
    return static_cast<int>(num / den);
  }

  // The last note, rest or bar, passing over repeat and part marks. The pointer leads into
  // written_, so it must not be kept across a push.
  AbcEvent* last_event() {
    for (auto w = written_.rbegin(); w != written_.rend(); ++w) {
      if (w->mark == Written::Mark::kNone) return &w->event;
    }
    return nullptr;
  }

  // Held as an index because written_ goes on growing. Unlike last_event() it looks past bars and
  // rests.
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

  // Everything that lasts only for a bar ends here: accidentals, and a broken rhythm still waiting
  // for its second note. The bar count tells Lyrics which notes share a bar. An open tie and a
  // tuplet under way are kept.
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
    // "1,3" gives 1 and 3, "1-3" gives 1, 2 and 3, and "1-2,4" gives 1, 2 and 4. A comma or hyphen
    // is taken only with a digit after it.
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
    // The rest of a label such as 1.2, which abc2midi reads as the first.
    if (!passes.empty() && i < s.size() && s[i] == '.') {
      ++i;
      DigitsAt(s, i);
    }
    return passes;
  }

  // A bar line with its repeat marks and ending, such as :|2 or |:.
  void bar_mark(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    std::size_t j = i;
    // A [ joins the run only when a | follows it, so that in "|[CEG]" the chord is left for
    // music() to read.
    while (j < s.size() && (s[j] == '|' || s[j] == ':' || s[j] == ']' ||
                            (s[j] == '[' && j + 1 < s.size() && s[j + 1] == '|'))) {
      ++j;
    }
    const std::string run = s.substr(i, j - i);
    i = j;
    // The bar is already written, so only its repeat mark is added; a second bar event would count
    // one bar too many.
    if (run == ":" && !written_.empty() && written_.back().mark == Written::Mark::kNone &&
        written_.back().event.kind == AbcEvent::Kind::kBar) {
      push_mark(Written::Mark::kStart);  // | : written apart
      return;
    }
    if (run == ":") {
      bar_line(column);  // a dashed bar line
      return;
    }
    if (run.find('|') == std::string::npos && run != "::") {
      refuse(column, "'" + Quoted(run) + "' is no bar line kv1 knows");
    }
    // ":|2" is a bar with an end mark, then ending 2; "|:" is a start; ":|:" and "::" are both at
    // once. A plain | gets no mark. The bar event goes in before its mark.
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
    // The bracket is stepped over only before a digit, so "|1" and "|[1" both give an ending while
    // a chord or an inline field after the bar stays unread.
    if (k < s.size() && s[k] == '[' && k + 1 < s.size() && IsDigitChar(s[k + 1])) ++k;
    if (k < s.size() && IsDigitChar(s[k])) {
      i = k;
      push_mark(Written::Mark::kEnding, passes_at(s, i, column));
    }
  }

  // Whether a [ at i is closed as a chord before the bar ends.
  static bool ChordCloses(const std::string& s, std::size_t i) {
    // With no | left on the line, find() gives npos, the largest value, so a ] anywhere ahead
    // counts as closing.
    const auto close = s.find(']', i);
    return close != std::string::npos && close < s.find('|', i);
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
    // For "[K:G]" at 0, end is 5 and the value is the one character at index 3. Its column is 4,
    // which field_column_ holds so that a refusal points into the music line.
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
  }

  // Takes one element a turn, and each turn must move i on or set a state that makes the next one
  // do so, or the loop would not end. The order of the tests matters: the forms that open with [
  // are told apart first, and what is left is a chord. Ties, tuplets, broken rhythms and overlays
  // are members, so they can run on into the next line.
  void music(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
      if (overlay_skip_) {
        // The second voice of a (& ... &) overlay, up to its close.
        const auto close = s.find("&)", i);
        if (close == std::string::npos) return;
        i = close + 2;
        overlay_skip_ = false;
        overlay_region_ = false;
        continue;
      }
      if (!in_voice()) {
        // Another voice's music, up to where this line turns to another.
        i = s.find("[V:", i);
        // Only a change of voice is looked for, so keys, meters and units set inside another
        // voice's music do not reach the chosen one.
        if (i == std::string::npos) return;
        inline_field(s, i);
        continue;
      }
      const char c = s[i];
      const int column = static_cast<int>(i) + 1;
      if (c == '%') return;
      if (c == 'y') {
        // A spacer, with the width it may give.
        ++i;
        DigitsAt(s, i);
        continue;
      }
      if (c == ' ' || c == '\t' || c == '`' || c == '\\' || c == '\r') {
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
      if (c == '[' && i + 1 < s.size() && s[i + 1] == '"' && !ChordCloses(s, i)) {
        ++i;  // an ending named by its text, which abc2midi plays every time
        continue;
      }
      if (c == '[' && i + 1 < s.size() && s[i + 1] == ']') {
        i += 2;  // an empty chord: a place for typesetting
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
      // R (a roll) and N are marks abcm2ps draws and abc2midi plays no note of.
      if (std::string_view("~.HJLMNOPRSTuv").find(c) != std::string_view::npos ||
          user_symbols_.find(c) != std::string::npos) {
        // Letters defined by U: are caught here, ahead of the rests and notes below, so such a
        // letter loses its usual meaning as one of those.
        ++i;
        leave_out("decorations", column);
        continue;
      }
      if (c == '{') {
        i = closing(s, i, '}', "grace notes");
        leave_out("grace notes", column);
        continue;
      }
      if (c == '&' && i + 1 < s.size() && s[i + 1] == ')') {
        overlay_region_ = false;
        i += 2;
        continue;
      }
      if (c == '&') {
        // An overlay of a second voice: the first is the melody. Within
        // (& ... &) it runs to the close, else to the end of the bar.
        leave_out("voice overlays (&)", column);
        if (overlay_region_) {
          // The index stays on the & and the next turn skips from there to the close, which may
          // come on a later line.
          overlay_skip_ = true;
          continue;
        }
        // A | or : within quotes or brackets, as in "a|b" or [K:G], does not end the bar. The scan
        // stops on the bar line without taking it, so bar_mark() still reads it.
        bool quoted = false;
        int brackets = 0;
        for (; i < s.size(); ++i) {
          if (s[i] == '"') quoted = !quoted;
          if (quoted) continue;
          if (s[i] == '[' && i + 1 < s.size() && s[i + 1] != '|') ++brackets;
          if (s[i] == ']' && brackets > 0) --brackets;
          if (brackets == 0 && (s[i] == '|' || s[i] == ':')) break;
        }
        continue;
      }
      if (c == ')') {
        ++i;
        continue;
      }
      if (c == '(' && i + 1 < s.size() && s[i + 1] == '&') {
        overlay_region_ = true;
        i += 2;
        continue;
      }
      if (c == '(') {
        if (i + 1 < s.size() && IsDigitChar(s[i + 1])) {
          tuplet(s, i);
        } else {
          ++i;
          // (' and (, : a slur above or below.
          if (i < s.size() && (s[i] == '\'' || s[i] == ',')) ++i;
          leave_out("slurs", column);
        }
        continue;
      }
      if (c == '-') {
        // A tie must follow its note directly: after a bar line or a rest the last event is no
        // note, and the tie is refused.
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
        // The meter last read may give no bar length, which is held as 0.
        if (bar_units_ == 0) refuse(column, "a rest of whole bars with no meter to measure them");
        // Bars go between the rests only: Z3 becomes rest, bar, rest, bar, rest, and the bar line
        // written after it closes the third.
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

  // The event before the marks is already written, so its length is changed in place; the other
  // factor waits in broken_ for the next note or rest. With two eighths of 12 units, > gives 18
  // and 6, and >> gives 21 and 3, so the pair still fills 24.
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

  // Reads p, q and r of (p:q:r, meaning p notes in the time of q for the next r notes. A part left
  // out takes its default: "(3" is 3 in the time of 2 for 3 notes, and "(3::4" keeps the 2 but
  // covers 4.
  void tuplet(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    std::size_t j = i + 1;
    auto wanted = [&] {
      std::size_t k = j;
      while (k < s.size() && (s[k] == ':' || IsDigitChar(s[k]))) ++k;
      return "a tuplet of 2 to 9 notes such as (3 or (3:2:3 is wanted, not " +
             Quoted(std::string_view(s).substr(i, k - i));
    };
    // Gives nothing and leaves j in place when no digit is there, which is how an omitted part is
    // told from a wrong one. A number outside 1 to 9 is refused.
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
    // Two, four or eight notes take the time of 3, three or six that of 2. Five, seven and nine
    // depend on the meter: 3 when it is compound, else 2.
    const int standard = notes == 2 || notes == 4 || notes == 8 ? 3
                         : notes == 3 || notes == 6             ? 2
                         : compound_                            ? 3
                                                                : 2;
    tuplet_notes_ = notes;
    tuplet_in_time_of_ = q ? static_cast<int>(*q) : standard;
    // r counts the notes and rests to come that belong to the tuplet. tuplet_left_ counts down
    // while tuplet_of_ keeps the total.
    tuplet_left_ = r ? static_cast<int>(*r) : notes;
    tuplet_of_ = tuplet_left_;
    i = j;
  }

  int scaled(int units, Fraction by, int column) const {
    const long long n = static_cast<long long>(units) * by.num;
    // Half of 3 units would be 1.5, which units cannot hold.
    if (n % by.den != 0) refuse(column, "a broken rhythm no note of the player can sound");
    return static_cast<int>(n / by.den);
  }

  // Uses the waiting factor once and clears it, so only the first note or rest after the marks is
  // changed.
  int apply_broken(int units, int column) {
    if (broken_.num == 0) return units;
    const int u = scaled(units, broken_, column);
    broken_ = {0, 0};
    return u;
  }

  // Records the place and ratio but leaves e.units at the written length. Places count from 1:
  // with 3 covered and 3 left the event is the first. Rests take a place just as notes do.
  void place_in_tuplet(AbcEvent& e) {
    if (tuplet_left_ == 0) return;
    e.tuplet_place = tuplet_of_ - tuplet_left_ + 1;
    e.tuplet_of = tuplet_of_;
    e.tuplet_notes = tuplet_notes_;
    e.tuplet_in_time_of = tuplet_in_time_of_;
    --tuplet_left_;
  }

  void rest(int units, int column) {
    // A rest breaks an open tie, so the flag already set on the note before it is taken back.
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
    e.clef = clef_;
    place_in_tuplet(e);
    push_event(e);
  }

  // sharps_ stays as written and is moved anew for each event, so a later K: is read against the
  // untransposed signature.
  KeyMove shown_key() const { return MovedKey(sharps_, options_.transpose); }

  // Reads accidental, letter, octave marks and length in that order and leaves i after them. It
  // also records a written accidental in alters_, so notes must be parsed in the order they stand.
  ParsedNote parse_note(const std::string& s, std::size_t& i) {
    ParsedNote n;
    n.column = static_cast<int>(i) + 1;
    std::optional<int> accidental;
    if (s[i] == '^' || s[i] == '_' || s[i] == '=') {
      const char a = s[i++];
      int alter = a == '^' ? 1 : a == '_' ? -1 : 0;
      if (a != '=' && i < s.size() && s[i] == a) {
        // A doubled sign counts twice: ^^ is 2 and __ is -2. A = is never doubled.
        alter *= 2;
        ++i;
      }
      // ^/c, ^3/4c, _22/100E: fractions of a semitone.
      if (i < s.size() && (s[i] == '/' || IsDigitChar(s[i]))) {
        refuse(n.column, "quarter tones cannot be placed");
      }
      accidental = alter;
    }
    if (i >= s.size() || !IsNoteLetter(s[i])) refuse(n.column, "an accidental with no note");
    const char letter = s[i++];
    const bool lower = std::islower(static_cast<unsigned char>(letter)) != 0;
    // Without any shift, C is octave 4 and step 28, c is step 35, and "B," is octave 3 with letter
    // step 6, so step 27, just below that C.
    int octave = kMiddleCOctave + (lower ? 1 : 0) + octave_shift_ + clef_octave_;
    while (i < s.size() && (s[i] == '\'' || s[i] == ',')) {
      octave += s[i++] == '\'' ? 1 : -1;
      // Refused before a long run of marks could count past an int.
      if (octave < kLowestOctave || octave > kHighestOctave) refuse(n.column, kOutOfPlayerRange);
    }
    // The index stays within the table because only letters A to G, in either case, are taken as
    // notes.
    const int letter_step = kLetterSteps[std::toupper(static_cast<unsigned char>(letter)) - 'A'];
    n.step = 7 * octave + letter_step;
    // The note's own accidental wins, then an earlier one in the bar, then the signature. A
    // written = is stored as 0, so a later note of that step stays natural even where the
    // signature has a sharp. The step includes the octave: an accidental on c does not touch C.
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

  void push_note(const ParsedNote& n, int units) {
    AbcEvent e;
    e.at = {line_, n.column};
    // Step and alteration are kept as written too, apart from the transposed ones, so that later
    // notes can be compared with the source.
    e.written_step = n.step;
    e.written_alter = n.alter;
    const KeyMove moved = shown_key();
    e.key = n.key + options_.transpose;
    // The key moves by semitones and the step by the key's own move, then the sign makes up the
    // difference. From C up 2 semitones, to D, step 30 (E) becomes step 31 (F), and as key 66 lies
    // one above the natural 65, it shows as F sharp.
    e.step = SpelledStep(n.step + moved.steps, e.key);
    e.alter = e.key - NaturalKey(e.step);
    e.units = apply_broken(units, n.column);
    e.tempo = tempo_;
    e.sharps = moved.sharps;
    e.clef = clef_;
    // The sounding keys are compared, not the spelling, so a tie between two names of one key
    // holds. The old tie is closed here before n.tied may open a new one below.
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
    // Lyrics keeps the index into written_, so this must follow the push. Rests are not given to
    // it and so take no syllable.
    lyrics_.note(written_.size() - 1, bar_);
  }

  // A chord sounds its highest note, as long as its first.
  void chord(const std::string& s, std::size_t& i) {
    const int column = static_cast<int>(i) + 1;
    ++i;
    std::vector<ParsedNote> notes;
    while (i < s.size() && s[i] != ']') {
      const char c = s[i];
      if (c == '^' || c == '_' || c == '=' || IsNoteLetter(c)) {
        // Each note is parsed in full even though one alone will sound, because its accidental
        // holds for the rest of the bar.
        notes.push_back(parse_note(s, i));
        if (i < s.size() && s[i] == '-') {
          notes.back().tied = true;
          ++i;
        }
      } else if (c == '!' || c == '+' || c == '"') {
        i = closing(s, i, c, c == '"' ? "a chord symbol or annotation" : "a decoration");
      } else if (c == ' ' || c == '\t' || c == '.' || c == '~' || c == '(' || c == ')' ||
                 c == ',') {
        // A stray , as in [C-,G-,c] abc2midi passes over.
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
      // Of two equal keys the first stays, and with it its own tie mark: a - on a lower note of
      // the chord has no effect.
      if (n.key > top.key) top = n;
    }
    if (notes.size() > 1) leave_out("notes of chords below the highest", column);
    top.column = column;
    if (i < s.size() && s[i] == '-') {
      top.tied = true;
      ++i;
    }
    // The length after the ] multiplies that of the first note: [C2E4]/2 is 2 * 1/2, one unit
    // long. The number after ] must therefore be read before this, and the tie sign after it.
    push_note(top, units_of(Reduced(first.num * after.num, first.den * after.den), column));
  }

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
  // Before any M: is read, a whole-bar rest lasts a whole note.
  int bar_units_ = kWholeUnits;
  int tempo_ = 120;
  int sharps_ = 0;  // the signature as shown
  Signature signature_{};
  int octave_shift_ = 0;
  int clef_octave_ = 0;  // of a clef such as treble-8
  bool header_clef_octave_ = false;
  std::string user_symbols_;
  std::vector<std::string> voices_;
  std::string chosen_;
  std::string voice_;
  kv1::Clef clef_ = kv1::Clef::kTreble;  // in effect, from the header or a change
  std::string parts_;
  std::map<int, int> alters_;  // the bar's accidentals by step
  int bar_ = 0;
  bool tie_open_ = false;
  std::optional<std::size_t> last_note_;  // in written_
  // No tuplet is open while this is 0; the three values below matter only until then.
  int tuplet_left_ = 0;
  int tuplet_of_ = 0;
  int tuplet_notes_ = 0;
  int tuplet_in_time_of_ = 0;
  // A numerator of 0 means that no broken rhythm is waiting; it is never used as a factor.
  Fraction broken_{0, 0};
  bool overlay_region_ = false;  // within (& ... &)
  bool overlay_skip_ = false;    // in its second voice
  Lyrics lyrics_;
};

}  // namespace

// The message puts the place in front, as in "12:5: a length of 0", while at_ and why_ keep the
// two apart for a caller that words its own.
AbcRefusal::AbcRefusal(SourcePlace at, const std::string& why)
    : std::runtime_error(std::to_string(at.line) + ":" + std::to_string(at.column) + ": " + why),
      at_(at),
      why_(why) {}

// Matches the exact words given to leave_out(), so rewording one there means changing it here. The
// last line answers for what falls through, such as the second verses and spare syllables that
// Lyrics reports.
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
  // A second tune is refused at its own line before the first is read, so faults in the first go
  // unreported then. front() relies on the split giving at least one tune.
  const std::vector<BookTune> tunes = SplitTuneBook(text);
  if (tunes.size() > 1) {
    throw AbcRefusal({tunes[1].line, 1}, "a second tune: kv1 reads one tune a file");
  }
  return ReadAbcTune(tunes.front(), options);
}

}  // namespace kv1tool
