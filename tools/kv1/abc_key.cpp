/*
 * Does the arithmetic of keys and steps and reads the text of a key field. A key is counted in
 * sharps, with flats negative, and can be turned into a signature of seven alterations indexed
 * from C, or found again from one. Steps count letters, seven to the octave, while keys count
 * semitones, twelve to the octave; transposing needs both, so that a moved note keeps a fitting
 * letter. ReadKeyField sorts the words of a field into clefs, settings, accidentals and a tonic
 * with its mode, and combines them only after the last word.
 */
#include "abc_key.h"

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

#include "abc_number.h"
#include "abc_text.h"

namespace kv1tool {
namespace {

constexpr int kSemitone[] = {0, 2, 4, 5, 7, 9, 11};  // C to B

// The fifths of a tonic: sharps of its major key.
int FifthsOfTonic(char letter, char accidental) {
  static const std::map<char, int> kFifths = {{'C', 0}, {'G', 1}, {'D', 2}, {'A', 3},
                                              {'E', 4}, {'B', 5}, {'F', -1}};
  // at() throws for a letter outside A to G, so the caller checks it first. Bb comes out as 5 - 7
  // = -2, two flats.
  int f = kFifths.at(letter);
  if (accidental == '#') f += 7;
  if (accidental == 'b') f -= 7;
  return f;
}

}  // namespace

// The player's index runs 0 for no signs, 1 to 7 for flats and 8 to 14 for sharps: -3 gives 3 and
// 2 gives 9.
int KeyIndexOfSharps(int sharps) { return sharps > 0 ? 7 + sharps : -sharps; }

Signature SignatureOf(int sharps) {
  Signature s{};
  for (int letter = 0; letter < 7; ++letter) {
    s[letter] = kv1::KeyAlter(KeyIndexOfSharps(sharps), letter);
  }
  return s;
}

// Tries all fifteen keys. A mixed signature, such as F sharp with B flat, matches none.
std::optional<int> SharpsOf(const Signature& s) {
  for (int sharps = -7; sharps <= 7; ++sharps) {
    if (SignatureOf(sharps) == s) return sharps;
  }
  return std::nullopt;
}

int NaturalKey(int step) {
  // Division rounded down, as plain division would put step -1 in octave 0 and index before the
  // table. Step -1 gives octave -1 and key 11, just below step 0 at key 12; step 28 gives key 60.
  const int octave = step >= 0 ? step / 7 : -((-step + 6) / 7);
  return 12 * (octave + 1) + kSemitone[step - 7 * octave];
}

// Moves the step only as far as one sharp or flat can reach the key, so a spelling that already
// works is kept. From step 28 (key 60), key 61 stays there as a sharp, while key 62 moves to step
// 29.
int SpelledStep(int step, int key) {
  while (key - NaturalKey(step) > 1) ++step;
  while (key - NaturalKey(step) < -1) --step;
  return step;
}

KeyMove MovedKey(int sharps, int semitones) {
  // Without this return a key of 7 sharps would come back as 5 flats, since the sum below folds
  // keys into -5 to 6.
  if (semitones == 0) return {sharps, 0};
  // A semitone up is seven fifths up, modulo twelve. The second remainder lifts a negative result
  // of the first.
  int moved = ((sharps + 7 * semitones) % 12 + 12) % 12;
  if (moved > 6) moved -= 12;
  const int fifths = moved - sharps;
  // A fifth is four letters up, so this gives the letter distance within one octave, 0 to 6.
  const int base = ((4 * fifths) % 7 + 7) % 7;
  const double near = semitones * 7.0 / 12.0;
  // Picks the octave that brings the letter distance nearest to the real interval. Two semitones
  // down from no signs gives 2 flats and base 6; near is about -1.17, so one octave comes off and
  // the move is -1 step.
  const int octaves = static_cast<int>(std::lround((near - base) / 7.0));
  return {moved, base + 7 * octaves};
}

std::optional<kv1::Clef> ClefOf(std::string word) {
  if (word.rfind("clef=", 0) == 0) word = word.substr(5);
  if (word == "treble") return kv1::Clef::kTreble;
  if (word == "treble-8") return kv1::Clef::kTrebleOctave;
  if (word == "bass") return kv1::Clef::kBass;
  return std::nullopt;
}

// Knows more clefs than ClefOf does: treble+8 gives 1 here although ClefOf has no such clef.
std::optional<int> ClefOctaveOf(std::string word) {
  if (word.rfind("clef=", 0) == 0) word = word.substr(5);
  for (const char* name : {"treble", "bass", "alto", "tenor", "baritone", "perc"}) {
    if (word.rfind(name, 0) != 0) continue;
    const std::string_view rest = std::string_view(word).substr(std::string_view(name).size());
    if (rest.ends_with("-8")) return -1;
    if (rest.ends_with("+8")) return 1;
    return 0;
  }
  return std::nullopt;
}

// Also true for the clefs ClefOf knows, so it is asked only after ClefOf has failed.
bool IsOtherClef(std::string word) {
  if (word.rfind("clef=", 0) == 0) return true;
  for (const char* name : {"treble", "bass", "alto", "tenor", "baritone", "perc"}) {
    if (word.rfind(name, 0) == 0) return true;
  }
  return false;
}

KeyField ReadKeyField(const std::string& value, int sharps_before, SourcePlace at) {
  KeyField field;
  std::istringstream in(value);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::optional<int> sharps;
  bool explicit_only = false;
  std::vector<std::pair<int, int>> accidentals;  // letter, alteration
  // Each mode's distance in fifths from the major key on the same tonic.
  static const std::map<std::string, int> kModes = {
      {"", 0},     {"maj", 0},  {"ion", 0},  {"m", -3},  {"min", -3}, {"aeo", -3},
      {"mix", -1}, {"dor", -2}, {"phr", -4}, {"lyd", 1}, {"loc", -5}};
  auto mode_of = [&](const std::string& written) -> std::optional<int> {
    const std::string mode = Lower(written);
    // Three letters decide, in either case, so Mixolydian and mix are the same.
    const auto m = kModes.find(mode.size() > 3 ? mode.substr(0, 3) : mode);
    if (m == kModes.end()) return std::nullopt;
    return m->second;
  };
  for (std::size_t n = 0; n < words.size(); ++n) {
    const std::string word = words[n];
    if (const auto octave = ClefOctaveOf(word)) field.clef_octaves.push_back(*octave);
    if (const auto clef = ClefOf(word)) {
      field.clef = *clef;
      continue;
    }
    if (IsOtherClef(word)) continue;
    if (word.find('=') != std::string::npos && word[0] != '=') {
      // name=value: octave= moves the notes; the others are for typesetting.
      if (word.rfind("octave=", 0) == 0) {
        const std::string n_text = word.substr(7);
        const bool minus = !n_text.empty() && n_text[0] == '-';
        const auto o = WholeUpTo(minus ? n_text.substr(1) : n_text, 4);
        if (!o) throw AbcRefusal(at, "an octave= of -4 to 4 is wanted, not " + Quoted(word));
        field.octave = static_cast<int>(minus ? -*o : *o);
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
        // Signs are summed before this test, so ^^f, with an alteration of 2, is refused.
        if (i >= word.size() || !IsNoteLetter(word[i]) || alter < -1 || alter > 1) {
          throw AbcRefusal(at,
                           "a key's accidental such as ^f or _b is wanted, not " + Quoted(word));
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
      // Highland pipes: abc2midi sounds F# and C# whether shown or not.
      if (word == "HP" || word == "Hp") {
        sharps = 2;
        continue;
      }
      const char letter = word[0];
      if (letter < 'A' || letter > 'G') {
        throw AbcRefusal(at, "a key such as G, Dm, Bb or F#mix is wanted, not " + Quoted(word));
      }
      std::size_t i = 1;
      char accidental = 0;
      if (i < word.size() && (word[i] == '#' || word[i] == 'b')) accidental = word[i++];
      // Signs run onto the tonic, as C^f^c^a, are no key's: abc2midi plays
      // the tonic's key alone.
      const std::size_t signs = word.find_first_of("^_=", i);
      const std::string mode = word.substr(i, signs == std::string::npos ? signs : signs - i);
      const auto m = mode_of(mode);
      if (!m) throw AbcRefusal(at, "the mode " + Quoted(mode) + " is none kv1 knows");
      // Dm is 2 - 3 = -1, one flat; F#mix is (-1 + 7) - 1 = 5 sharps.
      sharps = FifthsOfTonic(letter, accidental) + *m;
      // A mode may follow as a word of its own.
      if (mode.empty() && n + 1 < words.size() &&
          std::isalpha(static_cast<unsigned char>(words[n + 1][0]))) {
        // The next word is consumed only if it is a mode; otherwise the loop reads it as usual.
        if (const auto m2 = mode_of(words[n + 1])) {
          sharps = *sharps + *m2;
          ++n;
        }
      }
      // Tested after the mode is added: G# alone needs 8 sharps and is refused, while G#m comes to
      // 5.
      if (*sharps < -7 || *sharps > 7) {
        throw AbcRefusal(at, "the key " + Quoted(word) + " needs more than 7 signs");
      }
      continue;
    }
    throw AbcRefusal(at, "the key field holds " + Quoted(word) + ", which cannot be placed");
  }
  if (!sharps && accidentals.empty() && !explicit_only) {
    return field;  // only a clef or the like: the key stays
  }
  const int base = sharps ? *sharps : sharps_before;
  // With exp the tonic's own signs are dropped and only the listed accidentals count.
  Signature s = explicit_only ? Signature{} : SignatureOf(base);
  // Applied in written order, so a later sign on the same letter wins.
  for (const auto& [letter, alter] : accidentals) s[letter] = alter;
  field.signature = s;
  // Without exp, sharps keeps the base key even where accidentals alter the signature: D _b stays
  // at 2. With exp, signs that form no ordinary key give 0.
  field.sharps = explicit_only ? SharpsOf(s).value_or(0) : base;
  return field;
}

}  // namespace kv1tool
