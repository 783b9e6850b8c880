#include "abc_time_fields.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "abc_number.h"

namespace kv1tool {
namespace {

// A meter: at most 64 beats, of 1/1 to 1/64.
constexpr long long kMostBeats = 64;
constexpr long long kShortestBeat = 64;  // 1/64
// A unit length or a tempo's beat from a whole note down to 1/256.
constexpr long long kShortestNoteValue = 256;
// Below this a tempo out of range is named in quarter notes; above, as written.
constexpr double kMostTempoToName = 1e9;

}  // namespace

Meter ReadMeter(const std::string& value, SourcePlace at) {
  Meter m;
  std::string v = Trim(value);
  // A symbol given its value, as c. C=4/4: the value counts.
  if (const auto eq = v.rfind('='); eq != std::string::npos) v = Trim(v.substr(eq + 1));
  // Meters written side by side, as 2/4 3/4, take turns: the first leads.
  if (const auto space = v.find(' ');
      space != std::string::npos && v.find('+') == std::string::npos) {
    v = v.substr(0, space);
  }
  if (v == "C") v = "4/4";
  if (v == "C|") v = "2/2";
  if (v == "none" || v.empty()) return m;
  // (2+3)/8 counts as 2+3/8.
  v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == '(' || c == ')'; }), v.end());
  const std::string wanted = "a meter such as 4/4, 6/8, C or C| is wanted, not " + Quoted(v);
  const std::string too_much = "a meter of " + Quoted(v) + " is more than kv1 takes (at most " +
                               std::to_string(kMostBeats) + " beats, of 1/1 to 1/" +
                               std::to_string(kShortestBeat) + ")";
  // A number alone, as 2, counts whole notes, as abc2midi takes it.
  if (IsDigits(v)) v += "/1";
  const auto f = FractionOf(v);
  if (!f || !IsDigits(f->den)) throw AbcRefusal(at, wanted);
  // A sum such as 2+3/8 counts its beats together.
  long long beats = 0;
  std::istringstream parts(f->num);
  for (std::string part; std::getline(parts, part, '+');) {
    part = Trim(part);
    if (!IsDigits(part)) throw AbcRefusal(at, wanted);
    const auto n = WholeUpTo(part, kMostBeats);
    if (!n || beats + *n > kMostBeats) throw AbcRefusal(at, too_much);
    beats += *n;
  }
  if (f->num.empty() || f->num.back() == '+') throw AbcRefusal(at, wanted);
  const auto den = WholeUpTo(f->den, kShortestBeat);
  if (!den) throw AbcRefusal(at, too_much);
  if (beats == 0 || *den == 0) throw AbcRefusal(at, wanted);
  m.below_three_quarters = 4 * beats < 3 * *den;
  m.compound = beats % 3 == 0 && beats >= 6;
  const long long units = beats * kWholeUnits;
  m.bar_units = units % *den == 0 ? static_cast<int>(units / *den) : 0;
  return m;
}

std::optional<Fraction> ReadNoteValue(const std::string& v, const std::string& what,
                                      SourcePlace at) {
  const auto f = FractionOf(v);
  if (!f || !IsDigits(f->num) || !IsDigits(f->den)) return std::nullopt;
  const auto num = WholeUpTo(f->num, kShortestNoteValue);
  const auto den = WholeUpTo(f->den, kShortestNoteValue);
  if (num && den && (*num == 0 || *den == 0)) return std::nullopt;
  if (!num || !den || *num > *den) {
    throw AbcRefusal(at, what + " of " + Quoted(v) +
                             " is more than kv1 takes (1/1 at the longest, 1/" +
                             std::to_string(kShortestNoteValue) + " at the shortest)");
  }
  return Reduced(*num, *den);
}

Fraction ReadUnit(const std::string& value, SourcePlace at) {
  const std::string v = Trim(value);
  const auto f = ReadNoteValue(v, "a unit length", at);
  if (!f) throw AbcRefusal(at, "a unit length such as 1/8 is wanted, not " + Quoted(v));
  return *f;
}

std::optional<int> ReadTempo(const std::string& value, Fraction unit, SourcePlace at) {
  std::string v = Trim(value);
  // A text such as "Allegro" may stand beside the beat.
  while (true) {
    const auto q = v.find('"');
    if (q == std::string::npos) break;
    const auto e = v.find('"', q + 1);
    if (e == std::string::npos) throw AbcRefusal(at, "a tempo text without its closing quote");
    v = Trim(v.substr(0, q) + v.substr(e + 1));
  }
  if (v.empty()) return std::nullopt;
  Fraction beat = unit;
  std::string bpm = v;
  // ca. 80: about 80.
  if (const auto about = v.find("ca."); about != std::string::npos) {
    v = Trim(v.substr(0, about) + v.substr(about + 3));
    bpm = v;
  }
  const auto eq = v.find('=');
  if (eq != std::string::npos) {
    const std::string b = Trim(v.substr(0, eq));
    bpm = Trim(v.substr(eq + 1));
    const std::string wanted = "a tempo of one beat such as 1/4=120 is wanted, not " + Quoted(v);
    // Beats written side by side, as 1/4 1/8=60, are one beat of their sum.
    std::istringstream parts(b);
    Fraction sum{0, 1};
    for (std::string part; parts >> part;) {
      const auto f = ReadNoteValue(part, "a tempo's beat", at);
      if (!f) throw AbcRefusal(at, wanted);
      sum = Reduced(sum.num * f->den + f->num * sum.den, sum.den * f->den);
    }
    if (sum.num == 0) throw AbcRefusal(at, wanted);
    beat = sum;
  }
  const std::optional<double> per_minute = DecimalOf(bpm);
  if (!IsDecimal(bpm) || (per_minute && *per_minute <= 0)) {
    throw AbcRefusal(at, "a tempo such as 1/4=120 is wanted, not " + Quoted(v));
  }
  const double exact =
      per_minute ? *per_minute * 4.0 * static_cast<double>(beat.num) / static_cast<double>(beat.den)
                 : HUGE_VAL;
  // Rounded only when in range of a long, never from infinity.
  if (!(exact < kMostTempoToName)) {
    throw AbcRefusal(at, "a tempo of " + Quoted(v) +
                             " is out of the player's range (20 to 1000 quarter notes a minute)");
  }
  const long quarters = std::lround(exact);
  if (quarters < 20 || quarters > 1000) {
    throw AbcRefusal(at, "a tempo of " + std::to_string(quarters) +
                             " quarter notes a minute: the player times 20 to 1000");
  }
  return static_cast<int>(quarters);
}

}  // namespace kv1tool
