// kv1 convert from ABC on one construct of real tunes at a time: the notes
// that sound (keys and times, through the song's MIDI file), what is left
// out with its warning, and what stays refused with its line and column.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "abc_reader/abc_tune.h"
#include "kv1/symbols.h"
#include "support/installed_program.h"
#include "support/kv1_tool.h"

namespace {

using testing_support::ReadMidiNotes;
using testing_support::RunKv1;

struct Heard {
  std::vector<int> keys;
  std::vector<double> beats;  // of each onset from the first
  std::string err;
};

class Kv1AbcConstructsTest : public testing_support::InstalledProgramTest {
 protected:
  Heard heard(const std::string& text) {
    const auto abc = out() / "t.abc";
    std::ofstream(abc) << text;
    Heard h;
    const auto run = RunKv1({"convert", abc.string(), (out() / "T.KV1").string()}, out());
    EXPECT_EQ(run.exit_code, 0) << text << run.err;
    h.err = run.err;
    if (run.exit_code != 0) return h;
    const auto back =
        RunKv1({"convert", (out() / "T.KV1").string(), (out() / "t.mid").string()}, out());
    EXPECT_EQ(back.exit_code, 0) << back.err;
    const auto midi = ReadMidiNotes(out() / "t.mid");
    if (!midi) return h;
    for (const auto& n : midi->notes) {
      h.keys.push_back(n.key);
      h.beats.push_back(static_cast<double>(n.on_pulses - midi->notes[0].on_pulses) /
                        midi->pulses_per_quarter);
    }
    return h;
  }
};

TEST_F(Kv1AbcConstructsTest, EachConstructSoundsAsAbc2midiPlaysIt) {
  struct Case {
    std::string header;  // between X: and K:, then K:
    std::string body;
    std::vector<int> keys;
    std::string warning;  // part of the one warning, or none
  };
  const std::string plain = "L:1/4\nK:C\n";
  const Case cases[] = {
      {plain, "|: C D :| E", {60, 62, 60, 62, 64}, ""},
      {plain, "|: C [1 D :|[2 E |]", {60, 62, 60, 64}, ""},
      {plain, "|: C |1 D :|2 E |]", {60, 62, 60, 64}, ""},
      {plain, "C :| D :| E", {60, 60, 62, 62, 64}, ""},  // back to the start, then the last :|
      {plain, "C || D :| E", {60, 62, 60, 62, 64}, ""},  // a double bar is no start
      {plain, "C :: D :| E", {60, 60, 62, 62, 64}, ""},
      {plain, "|: C D :|] E", {60, 62, 60, 62, 64}, ""},
      {plain, "| : C :|", {60, 60}, ""},
      {plain, "|: C [1 D :| [2 E :| F", {60, 62, 60, 64, 60, 65}, ""},
      {"L:1/4\nP:AB2\nK:C\n", "P:A\nD\nP:B\nE", {62, 64, 64}, ""},
      {"L:1/4\nP:(AB)2\nK:C\n", "C\n[P:A] D |[P:B] E", {60, 62, 64, 62, 64}, ""},
      {"L:1/4\nP:A\nK:C\n", "C\nP:B\nD", {60, 62}, ""},  // one letter: only a label
      {"L:1/4\nK:G major\n", "F", {66}, ""},
      {"L:1/4\nK:A dor\n", "F c", {66, 72}, ""},
      {"L:1/4\nK:D Mixolydian\n", "c F", {72, 66}, ""},
      {"L:1/4\nK:D ^g\n", "G c", {68, 73}, ""},
      {"L:1/4\nK:Dmix exp ^f\n", "F c", {66, 72}, ""},
      {"L:1/4\nK:G % a comment\n", "F", {66}, ""},
      {"L:1/4\nK:C octave=-1\n", "c", {60}, ""},
      {plain, "F [K:F] B | [K:F] B", {65, 70, 70}, ""},
      {plain, "F |\nK:G\nF", {65, 66}, ""},
      {plain, "^^C __E =C", {62, 62, 60}, ""},
      {plain, "[CEG] [F,A]2 C", {67, 69, 60}, "2 notes of chords below the highest left out"},
      {plain, "{ag}C {/g}D", {60, 62}, "2 grace notes left out"},
      {plain, "!trill!C ~D .E +fermata+F uG", {60, 62, 64, 65, 67}, "5 decorations left out"},
      {plain, "\"G7\" C \"^text\" D", {60, 62}, "2 chord symbols and annotations left out"},
      {plain, "(C D) (E F)", {60, 62, 64, 65}, "2 slurs left out"},
      {plain, "C D\nW: words after the tune", {60, 62}, "1 W: words left out"},
      {plain, "C D\nw: a b c d", {60, 62}, "1 syllables past the last note left out"},
      {plain,
       "C D \\\nE\n%%MIDI program 1\nI:linebreak $\nr: remark\nN: note\nF y G",
       {60, 62, 64, 65, 67},
       ""},
      {"L:1/4\nV:1 clef=treble\nV:2 clef=bass\nK:C\n",
       "[V:1] C D\n[V:2] C, D,\n[V:1] E",
       {60, 62, 64},
       ""},
      {plain, "V:1\nC D\nV:2\nE F\nV:1\nG", {60, 62, 67}, ""},
      {plain, "V:\nC D", {60, 62}, ""},  // a lone V:, as midi2abc writes
      // The octave of the header's clef holds; else each clef's counts.
      {"L:1/4\nK:C treble-8\n", "C [K:treble] D", {48, 50}, ""},
      {plain, "C [K:bass+8] D", {60, 74}, ""},
      {"L:1/4\nK:HP\n", "F c", {66, 73}, ""},
      {plain, "C D (&E F|G A&B c&)D|", {60, 62, 64, 65, 67, 69, 62}, "1 voice overlays"},
      {plain, "C y20 D : E []F", {60, 62, 64, 65}, ""},
      {"L:1/4\nM:2\nQ:1/4=ca. 80\nK:C\n", "C D", {60, 62}, ""},
      {"L:1/4\nM:c. C=4/4\nK:C\n", "C D", {60, 62}, ""},
      {"L:1/4\nT:a title \\\ncontinued\nK:C\n", "C", {60}, ""},
      {plain, "C RD NE", {60, 62, 64}, "2 decorations left out"},
      {plain, "|: C |1.2 D :| E", {60, 62, 60, 64}, ""},
      {plain, "[C-,E]2 [C-,E]", {64, 64}, "2 notes of chords below the highest"},
      {plain, "C\n%%begintext\nHere, free text.\n%%endtext\nD", {60, 62}, ""},
  };
  for (const Case& c : cases) {
    const Heard h = heard("X:1\n" + c.header + c.body + "\n");
    EXPECT_EQ(h.keys, c.keys) << c.body;
    if (c.warning.empty()) {
      EXPECT_EQ(h.err, "") << c.body;
    } else {
      EXPECT_NE(h.err.find(c.warning), std::string::npos) << c.body << ": " << h.err;
      EXPECT_EQ(std::count(h.err.begin(), h.err.end(), '\n'), 1) << h.err;
    }
  }
}

TEST_F(Kv1AbcConstructsTest, LengthsTempoRestsAndTupletsKeepTheirTimes) {
  struct Case {
    std::string tune;
    std::vector<double> beats;  // onsets from the first
  };
  const Case cases[] = {
      {"L:1/4\nK:C\nC [L:1/8] C C C", {0, 1, 1.5, 2}},
      {"M:3/4\nL:1/4\nK:C\nC3 | Z2 | C3 | [M:2/4] Z | C", {0, 9, 14}},
      {"L:1/4\nK:C\nC x D z E", {0, 2, 4}},
      {"L:1/8\nK:C\n(5CDEFG A", {0, 0.2, 0.4, 0.6, 0.8, 1}},  // 5 in the time of 2
      {"M:6/8\nL:1/8\nK:C\n(2CD E", {0, 0.75, 1.5}},
      {"L:1/8\nK:C\n(3:2:2C2D E", {0, 2.0 / 3, 1}},
      {"L:1/8\nK:C\n(3CzD E", {0, 2.0 / 3, 1}},
  };
  for (const Case& c : cases) {
    const Heard h = heard("X:1\n" + c.tune + "\n");
    ASSERT_EQ(h.beats.size(), c.beats.size()) << c.tune;
    for (std::size_t i = 0; i < c.beats.size(); ++i) {
      // Each rest and note is rounded to whole ticks on its own.
      EXPECT_NEAR(h.beats[i], c.beats[i], 0.03 + 0.01 * c.beats[i]) << c.tune << " note " << i;
    }
  }
  // A new tempo times the notes after it; the song keeps the first.
  const auto abc = out() / "tempo.abc";
  std::ofstream(abc) << "X:1\nL:1/4\nQ:1/4=120\nK:C\nC [Q:1/4=60] D E\n";
  ASSERT_EQ(RunKv1({"convert", abc.string(), (out() / "TEMPO.KV1").string()}, out()).exit_code, 0);
  const auto song = testing_support::ReadSongFile(out() / "TEMPO.KV1");
  EXPECT_EQ(song.head.tempo, 120);
  std::vector<int> ticks;
  for (const kv1::Record& r : song.records) {
    if (kv1::IsNote(r.glyph)) ticks.push_back(r.ticks);
  }
  EXPECT_EQ(ticks, (std::vector<int>{145, 291, 291}));
  // A tuplet's ticks add up to the time it takes, each note rounded.
  std::ofstream(abc) << "X:1\nL:1/8\nK:C\n(5CDEFG|\n";
  ASSERT_EQ(RunKv1({"convert", abc.string(), (out() / "TUPLET.KV1").string()}, out()).exit_code, 0);
  int total = 0;
  for (const kv1::Record& r : testing_support::ReadSongFile(out() / "TUPLET.KV1").records) {
    if (kv1::IsNote(r.glyph)) total += r.ticks;
  }
  EXPECT_EQ(total, 145);  // two eighths at 120
}

TEST_F(Kv1AbcConstructsTest, AKeyChangeIsDrawnWhereItComesAndOpensTheStavesAfter) {
  std::string body = "K:C\nC D E F |";
  for (int bar = 0; bar < 12; ++bar) body += " [K:D] c d e f |";
  const auto abc = out() / "key.abc";
  std::ofstream(abc) << "X:1\nL:1/4\n" << body << "\n";
  ASSERT_EQ(RunKv1({"convert", abc.string(), (out() / "KEY.KV1").string()}, out()).exit_code, 0);
  const auto song = testing_support::ReadSongFile(out() / "KEY.KV1");
  int changes = 0;
  std::vector<std::int16_t> openers;
  for (const kv1::Record& r : song.records) {
    if (r.x == 38) openers.push_back(r.glyph);
    if (r.x != 38 && r.glyph == kv1::kTrebleKeySignature + 9) ++changes;
    EXPECT_NE(r.glyph, kv1::kSharp);  // the F and C sharps are the key's
  }
  EXPECT_EQ(changes, 1);
  ASSERT_GE(openers.size(), 2u);
  EXPECT_EQ(openers[0], kv1::kTrebleKeySignature);
  for (std::size_t i = 1; i < openers.size(); ++i) {
    EXPECT_EQ(openers[i], kv1::kTrebleKeySignature + 9) << i;
  }
}

TEST_F(Kv1AbcConstructsTest, AChangeOfClefOpensAStaffOfThatClefAndKey) {
  using kv1::kBassClef;
  using kv1::kTrebleClef;
  using kv1::kTrebleClefOctave;
  constexpr std::int16_t kTrebleC = kv1::kTrebleKeySignature;
  constexpr std::int16_t kBassC = kv1::kBassKeySignature;
  struct Case {
    std::string header;  // between X: and K:, then K:
    std::string body;
    std::vector<std::int16_t> openers;  // each staff's clef and key signature
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"L:1/4\nK:C\n",
       "C D E F | [K:clef=bass] C, D, E, F, |",
       {kTrebleClef, kTrebleC, kBassClef, kBassC},
       {60, 62, 64, 65, 48, 50, 52, 53}},
      {"L:1/4\nK:C\n",
       "C D E F |\nK:G clef=bass\nG, A, B, F, |",
       {kTrebleClef, kTrebleC, kBassClef, kBassC + 8},
       {60, 62, 64, 65, 55, 57, 59, 54}},
      // Within a bar, and on to treble-8, which sounds an octave down.
      {"L:1/4\nK:Bb bass\n",
       "B,, D, [K:F clef=treble-8] c B |",
       {kBassClef, kBassC + 2, kTrebleClefOctave, kTrebleC + 1},
       {46, 50, 60, 58}},
      // The header's treble-8 still sounds its octave under a treble clef.
      {"L:1/4\nK:C treble-8\n",
       "C D | [K:treble] E F |",
       {kTrebleClefOctave, kTrebleC},
       {48, 50, 52, 53}},
  };
  for (const Case& c : cases) {
    const Heard h = heard("X:1\n" + c.header + c.body + "\n");
    EXPECT_EQ(h.keys, c.keys) << c.body;
    EXPECT_EQ(h.err, "") << c.body;
    std::vector<std::int16_t> openers;
    for (const kv1::Record& r : testing_support::ReadSongFile(out() / "T.KV1").records) {
      if (r.x == 0 || r.x == 38) openers.push_back(r.glyph);
    }
    EXPECT_EQ(openers, c.openers) << c.body;
  }
}

TEST_F(Kv1AbcConstructsTest, AWarningNamesThePlaceCountAndWhy) {
  const auto abc = out() / "warn.abc";
  std::ofstream(abc) << "X:1\nL:1/4\nK:C\nC !p!D\n~E F\n";
  const auto run = RunKv1({"convert", abc.string(), (out() / "WARN.KV1").string()}, out());
  ASSERT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "kv1: " + abc.string() +
                         ":4:3: warning: 2 decorations left out (the player has no symbols for "
                         "them)\n");
}

TEST_F(Kv1AbcConstructsTest, WhatCannotBeReadStaysRefusedWithItsPlace) {
  struct Case {
    std::string body;
    std::string place;
    std::string why;
  };
  const Case cases[] = {
      {"C ^/D", "4:3", "quarter tones"},
      {"C \"G7 D", "4:3", "closing \""},
      {"C {g D", "4:3", "closing }"},
      {"C [CE D", "4:3", "closing ]"},
      {"(3 C (3 D E F", "4:6", "a tuplet inside a tuplet"},
      {"(10 C D", "4:1", "a tuplet of 2 to 9 notes"},
      {"C c''' D", "4:3", "range"},
      // The hint moves the whole tune, not only the note refused.
      {"c'' c'''", "4:1", "range (MIDI keys 32 to 89, G#1 to F6) (--transpose -24 moves the tune)"},
      {"C,, D c'", "4:1", "ledger line of the staff (no transposition by octaves brings all"},
  };
  for (const Case& c : cases) {
    const auto abc = out() / "bad.abc";
    std::ofstream(abc) << "X:1\nL:1/4\nK:C\n" << c.body << "\n";
    const auto run = RunKv1({"convert", abc.string(), (out() / "BAD.KV1").string()}, out());
    EXPECT_EQ(run.exit_code, 1) << c.body;
    EXPECT_EQ(run.err.find("kv1: " + abc.string() + ":" + c.place + ": "), 0u)
        << c.body << ": " << run.err;
    EXPECT_NE(run.err.find(c.why), std::string::npos) << c.body << ": " << run.err;
  }
  // Out of range after --transpose: the hint counts from the move asked for.
  const auto abc = out() / "far.abc";
  std::ofstream(abc) << "X:1\nL:1/4\nK:F\nF B c\n";
  const auto run =
      RunKv1({"convert", abc.string(), (out() / "FAR.KV1").string(), "--transpose", "24"}, out());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find(":4:3: a note outside the player's range"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("(--transpose 12 moves the tune)"), std::string::npos) << run.err;
}

// The voice and transposition the command line hands the reader.
TEST(Kv1AbcReaderOptionsTest, AVoiceByItsIdAndATranspositionRespellingTheNotes) {
  const std::string text = "X:1\nL:1/4\nV:S\nV:A\nK:F\n[V:S] F B c\n[V:A] C D E\n";
  auto keys = [](const kv1tool::AbcTune& tune) {
    std::vector<int> k;
    for (const auto& e : tune.events) {
      if (e.kind == kv1tool::AbcEvent::Kind::kNote) k.push_back(e.key);
    }
    return k;
  };
  EXPECT_EQ(keys(kv1tool::ReadAbc(text)), (std::vector<int>{65, 70, 72}));
  kv1tool::AbcOptions alto;
  alto.voice = "A";
  EXPECT_EQ(keys(kv1tool::ReadAbc(text, alto)), (std::vector<int>{60, 62, 64}));
  kv1tool::AbcOptions unknown;
  unknown.voice = "T";
  try {
    kv1tool::ReadAbc(text, unknown);
    ADD_FAILURE() << "voice T read";
  } catch (const kv1tool::AbcRefusal& refusal) {
    EXPECT_NE(std::string(refusal.what()).find("its voices are S, A"), std::string::npos)
        << refusal.what();
  }
  // F major up a tone is G major: B flat becomes C, and the signature one sharp.
  kv1tool::AbcOptions up;
  up.transpose = 2;
  const kv1tool::AbcTune g = kv1tool::ReadAbc(text, up);
  EXPECT_EQ(g.sharps, 1);
  EXPECT_EQ(keys(g), (std::vector<int>{67, 72, 74}));
  for (const auto& e : g.events) {
    if (e.kind == kv1tool::AbcEvent::Kind::kNote) {
      EXPECT_EQ(e.alter, 0);
    }
  }
  // Down a semitone from F is E major, four sharps, its notes spelled in E.
  kv1tool::AbcOptions down;
  down.transpose = -1;
  const kv1tool::AbcTune e_major = kv1tool::ReadAbc(text, down);
  EXPECT_EQ(e_major.sharps, 4);
  EXPECT_EQ(keys(e_major), (std::vector<int>{64, 69, 71}));
}

}  // namespace
