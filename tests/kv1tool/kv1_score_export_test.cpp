// kv1 convert from a KV1 song to the files musicians' programs read, each
// read by a real consumer: the MIDI file on the written beat beside
// abc2midi's file of the same tune, the ABC played by abc2midi and typeset
// by abcm2ps, the MusicXML read and written back by MuseScore 3, and every
// one read back into a song by kv1 itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kv1/score_layout.h"
#include "kv1/symbols.h"
#include "kv1/writer.h"
#include "support/kv1_tool.h"
#include "support/midi_file.h"
#include "support/program_run.h"

namespace {

using testing_support::ReadSongFile;
using testing_support::RunKv1;
using testing_support::SampleSong;

const std::filesystem::path kAbc2midi = "/usr/bin/abc2midi";
const std::filesystem::path kMidi2abc = "/usr/bin/midi2abc";
const std::filesystem::path kAbcm2ps = "/usr/bin/abcm2ps";
const std::filesystem::path kMuseScore = "/usr/bin/mscore3";

testing_support::ProgramRun Tool(const std::filesystem::path& binary,
                                 const std::vector<std::string>& args,
                                 const std::filesystem::path& dir,
                                 std::map<std::string, std::string> env = {}) {
  testing_support::ProgramOptions options;
  options.binary = binary;
  options.args = args;
  options.working_directory = dir;
  options.env = std::move(env);
  options.timeout_seconds = 300;
  return testing_support::RunProgram(options);
}

std::string Text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A MIDI file's notes in quarter notes from its start, and its meta events.
struct MidiFacts {
  struct Note {
    int key = 0;
    double on = 0;
    double off = 0;
  };
  std::vector<Note> notes;
  std::vector<std::pair<double, std::string>> lyrics;
  std::vector<std::pair<double, std::vector<std::uint8_t>>> meters;
  std::vector<std::pair<double, int>> keys;  // fifths
  std::string name;
  double end = 0;
  int division = 0;
};

MidiFacts ReadMidi(const std::filesystem::path& path) {
  MidiFacts facts;
  const auto file = testing_support::ReadMidiFile(path);
  const auto notes = testing_support::ReadMidiNotes(path);
  if (!file || !notes) return facts;
  facts.division = file->division.ticks_per_quarter();
  const double q = facts.division;
  for (const testing_support::MidiFileNote& n : notes->notes) {
    facts.notes.push_back(
        {n.key, static_cast<double>(n.on_pulses) / q, static_cast<double>(n.off_pulses) / q});
  }
  for (const host::SmfTrack& track : file->tracks) {
    facts.end = std::max(facts.end, static_cast<double>(track.end_tick) / q);
    for (const host::SmfEvent& e : track.events) {
      const double t = static_cast<double>(e.tick) / q;
      if (e.is_meta(host::kSmfMetaLyric)) {
        facts.lyrics.emplace_back(t, std::string(e.data.begin(), e.data.end()));
      } else if (e.is_meta(host::kSmfMetaTrackName) && facts.name.empty()) {
        facts.name.assign(e.data.begin(), e.data.end());
      } else if (e.is_meta(host::kSmfMetaTimeSignature)) {
        facts.meters.emplace_back(t, e.data);
      } else if (e.is_meta(host::kSmfMetaKeySignature)) {
        facts.keys.emplace_back(t, static_cast<std::int8_t>(e.data[0]));
      }
    }
  }
  return facts;
}

// What a song holds as a musician reads it, whatever its staves and pages:
// each note at its written time and value (a tie one note, a triplet's notes
// at two thirds), rests run together, the bar lines' times, the key where it
// changes and the words of the lyrics. Times in twenty-fourths of a quarter.
struct SongSummary {
  struct Sound {
    int at = 0;
    int key = 0;  // 0 a rest
    int units = 0;
    bool operator==(const Sound&) const = default;
  };
  std::vector<Sound> sounds;
  std::vector<int> bars;
  std::vector<std::pair<int, int>> keys;  // time, key signature index
  std::vector<std::string> words;
  std::vector<std::pair<int, int>> clefs;  // time, clef symbol where it changes
};

int ValueOf(int glyph) {
  static const int kValues[] = {96, 48, 24, 12, 6, 3};
  if (glyph == 50 || glyph == 51) return 96;
  if (glyph >= 52 && glyph <= 56) return kValues[glyph - 51];
  if (glyph >= 57 && glyph <= 61) return kValues[glyph - 56];
  if (glyph >= 71 && glyph <= 76) return kValues[glyph - 71];
  return 0;
}

SongSummary Summarise(const std::filesystem::path& song) {
  const testing_support::SongFile file = ReadSongFile(song);
  const auto& r = file.records;
  // The group of the note after record i, 0 when none follows.
  auto next_group = [&](std::size_t i) {
    for (std::size_t j = i + 1; j < r.size(); ++j) {
      if (kv1::IsNote(r[j].glyph)) return static_cast<int>(r[j].group);
    }
    return 0;
  };
  SongSummary s;
  int at = 0;
  int key = -1;
  int triplet_left = 0;
  bool tie_open = false;
  int clef = 0;
  int staff = 0;
  bool bar_closed = true;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const int g = r[i].glyph;
    // A staff's end closes its bar as a bar line does.
    if (r[i].page * 4 + r[i].staff != staff) {
      if (!bar_closed) s.bars.push_back(at);
      staff = r[i].page * 4 + r[i].staff;
      bar_closed = true;
    }
    if (r[i].x == 0 && g >= kv1::kTrebleClef && g <= kv1::kBassClef) {
      if (g != clef) s.clefs.emplace_back(at, g);
      clef = g;
    }
    if ((g >= 11 && g <= 25) || (g >= 31 && g <= 45)) {
      const int index = g >= 31 ? g - 31 : g - 11;
      if (index != key) s.keys.emplace_back(at, index);
      key = index;
    }
    if (g == kv1::kBarLine) {
      s.bars.push_back(at);
      bar_closed = true;
    }
    const bool note = kv1::IsNote(r[i].glyph);
    if (!note && !kv1::IsRest(r[i].glyph)) continue;
    bar_closed = false;
    if (note && r[i].group == 1 && triplet_left == 0 && next_group(i) == 3) triplet_left = 3;
    int units = ValueOf(g);
    const bool in_triplet = triplet_left > 0;
    if (in_triplet) {
      units = units * 2 / 3;
      --triplet_left;
    }
    const int pitch = note ? r[i].pitch + 31 : 0;
    const bool rest_after_rest = !note && !s.sounds.empty() && s.sounds.back().key == 0;
    if ((tie_open && note) || rest_after_rest) {
      s.sounds.back().units += units;
      s.sounds.back().key = pitch;
    } else {
      s.sounds.push_back({at, pitch, units});
    }
    if (note) {
      tie_open = r[i].group == 1 && !in_triplet && (next_group(i) == 1 || next_group(i) == 2);
    }
    at += units;
  }
  for (const std::string& line : file.lyrics) {
    std::istringstream words(line);
    for (std::string w; words >> w;) s.words.push_back(w);
  }
  return s;
}

// The two songs hold the same notes and rests at the same times, the same
// keys and words, and the same bar lines when asked.
void ExpectSameMusic(SongSummary a, SongSummary b, bool bars, const std::string& what) {
  ASSERT_EQ(a.sounds.size(), b.sounds.size()) << what;
  for (std::size_t i = 0; i < a.sounds.size(); ++i) {
    EXPECT_EQ(a.sounds[i], b.sounds[i]) << what << ": sound " << i << " at " << a.sounds[i].at;
  }
  if (bars) {
    // A song's last bar line may close it or not; the others stand where they stood.
    auto inner = [&](std::vector<int> bars) {
      const int end = a.sounds.back().at + a.sounds.back().units;
      std::erase_if(bars, [&](int t) { return t >= end || t == 0; });
      bars.erase(std::unique(bars.begin(), bars.end()), bars.end());
      return bars;
    };
    EXPECT_EQ(inner(a.bars), inner(b.bars)) << what;
  }
  EXPECT_EQ(a.keys, b.keys) << what;
  EXPECT_EQ(a.words, b.words) << what;
}

// A first bar shorter than the next: the MIDI file writes only the meter.
bool HasUpbeat(const SongSummary& s) {
  std::vector<int> bars = s.bars;
  std::erase(bars, 0);
  return bars.size() >= 2 && bars[0] < bars[1] - bars[0];
}

constexpr const char* kMidStaffKeys =
    "X:1\nT:midkey\nM:4/4\nL:1/8\nQ:1/4=120\nK:G\n"
    "G2 A2 B2 c2 | [K:F] B2 A2 G2 F2 | E2 F2 [K:D] F2 A2 | d8 |\n";

// Small songs of their own, each showing one thing: written as ABC and made
// songs by kv1, the way a musician's tune arrives.
const std::map<std::string, std::string> kAbcFixtures = {
    {"TIES",
     "X:1\nT:ties\nM:4/4\nL:1/8\nQ:1/4=100\nK:D\n"
     "A4- A2 B2 | c8- | c2 d2- d4 | e6 f2- | f8 |\n"},
    {"TRIPLETS",
     "X:1\nT:triplets\nM:2/4\nL:1/8\nQ:1/4=90\nK:F\n"
     "(3ABc (3dcB | (3A2B2c2 | (3F=B^c d2 | c4 |\n"},
    {"RESTS",
     "X:1\nT:rests\nM:3/4\nL:1/8\nQ:1/4=120\nK:Bb\n"
     "z2 B2 c2 | z4 d2 | z/ e/ z f z3 | z6 | g6 |\n"},
    {"LYRICS",
     "X:1\nT:lyrics\nM:6/8\nL:1/8\nQ:1/4=132\nK:G\n"
     "D | G2 A B2 c | d3- d2 B | c2 A F2 D | G3 z2 |\n"
     "w:The wind a-cross the wa-ter _ calls me home a-gain\n"},
    {"METERS",
     "X:1\nT:meters\nM:3/4\nL:1/8\nQ:1/4=100\nK:A\n"
     "A2 B2 c2 | d4 c2 | [M:2/4] B2 A2 | [M:6/8] c3 B3 | A6 |\n"},
    // A change of key at a bar line and one within a bar, both within a staff.
    {"MIDKEY", kMidStaffKeys},
};

// A change of key between staves, a natural the new key needs, and a
// syllable under each note.
kv1::Song KeyChangeSong() {
  using kv1::Length;
  kv1::ScoreWriter w(112);
  w.staff(1, 1,
          kv1::StaffScore{kv1::Clef::kTreble,
                          8,  // one sharp
                          {kv1::NoteItem(0, Length::kQuarter), kv1::NoteItem(1, Length::kQuarter),
                           kv1::NoteItem(2, Length::kHalf), kv1::BarItem()},
                          "la   la   la"});
  w.staff(1, 2,
          kv1::StaffScore{kv1::Clef::kTreble,
                          2,  // two flats
                          {kv1::NoteItem(4, Length::kQuarter),
                           kv1::NoteItem(3, Length::kQuarter, 0, kv1::kNatural),
                           kv1::NoteItem(2, Length::kHalf), kv1::BarItem()},
                          "lo   lo   lo"});
  return w.song();
}

class Kv1ScoreExportTest : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
  testing_support::ProgramRun kv1(const std::vector<std::string>& args) const {
    return RunKv1(args, dir_.path());
  }
  void convert(const std::filesystem::path& in, const std::string& out,
               std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"convert", in.string(), file(out).string()};
    args.insert(args.end(), options.begin(), options.end());
    const auto run = kv1(args);
    ASSERT_EQ(run.exit_code, 0) << in << " to " << out << ": " << run.err;
  }
  // The fixtures and the sample songs as songs in the test's folder.
  std::vector<std::string> songs() {
    std::vector<std::string> names = {"MELODY", "RAINSONG", "KEYS"};
    for (const char* name : {"MELODY", "RAINSONG"}) {
      std::filesystem::copy_file(SampleSong(std::string(name) + ".KV1"),
                                 file(std::string(name) + ".KV1"));
    }
    kv1::WriteBytes(file("KEYS.KV1"), kv1::SongFileBytes(KeyChangeSong()));
    for (const auto& [name, abc] : kAbcFixtures) {
      Write(file(name + ".abc"), abc);
      convert(file(name + ".abc"), name + ".KV1");
      names.push_back(name);
    }
    return names;
  }
  bool installed(const std::filesystem::path& tool) { return std::filesystem::exists(tool); }

 private:
  testing_support::TempDir dir_;
};

constexpr const char* kJig =
    "X:1\nT:The Written Beat\nM:6/8\nL:1/8\nQ:1/4=120\nK:D\n"
    "A | d2 e fed | e2 d cBA | d2 e fga | gfe d2 A |\n"
    "d2 e fed | e2 d cBA | B2 c dcB | A3 d2 |\n";

TEST_F(Kv1ScoreExportTest, TheMidiFileOfAJigKeepsAbc2midisWrittenBeatItsMeterKeyAndName) {
  if (!installed(kAbc2midi)) GTEST_SKIP() << "abc2midi (abcmidi) is not installed";
  Write(file("jig.abc"), kJig);
  convert(file("jig.abc"), "JIG.KV1");
  convert(file("JIG.KV1"), "jig.mid");
  const auto abc2midi = Tool(kAbc2midi, {"jig.abc", "-o", "abc.mid"}, file(""));
  ASSERT_EQ(abc2midi.exit_code, 0) << abc2midi.err;

  const MidiFacts ours = ReadMidi(file("jig.mid"));
  const MidiFacts theirs = ReadMidi(file("abc.mid"));
  ASSERT_EQ(ours.notes.size(), 38u);
  ASSERT_EQ(theirs.notes.size(), ours.notes.size());
  for (std::size_t i = 0; i < ours.notes.size(); ++i) {
    EXPECT_EQ(ours.notes[i].key, theirs.notes[i].key) << i;
    EXPECT_NEAR(ours.notes[i].on, theirs.notes[i].on, 0.02) << "note " << i;
  }
  EXPECT_NEAR(ours.end, ours.notes.back().off, 1e-9);
  EXPECT_EQ(ours.name, "JIG");
  // 6/8 from the start: the first bar, one eighth, is an upbeat.
  ASSERT_EQ(ours.meters.size(), 1u);
  EXPECT_EQ(ours.meters[0].first, 0);
  EXPECT_EQ(ours.meters[0].second[0], 6);
  EXPECT_EQ(ours.meters[0].second[1], 3);
  ASSERT_EQ(ours.keys.size(), 1u);
  EXPECT_EQ(ours.keys[0].second, 2);
  // midi2abc takes the meter and key from the file rather than guessing them.
  if (installed(kMidi2abc)) {
    const auto back = Tool(kMidi2abc, {"jig.mid"}, file(""));
    ASSERT_EQ(back.exit_code, 0) << back.err;
    EXPECT_NE(back.out.find("M: 6/8\n"), std::string::npos) << back.out;
    EXPECT_NE(back.out.find("K:D "), std::string::npos) << back.out;
  }

  // The player's timing: an eighth note at tempo 120 is stored as 72 timer
  // ticks, 0.2472 s rather than 0.25, so by the end of the tune it has left
  // abc2midi's beat.
  convert(file("JIG.KV1"), "player.mid", {"--timing", "player"});
  const auto player = testing_support::ReadMidiNotes(file("player.mid"));
  const auto written = testing_support::ReadMidiNotes(file("abc.mid"));
  ASSERT_TRUE(player && written);
  ASSERT_EQ(player->notes.size(), ours.notes.size());
  EXPECT_EQ(player->pulses_per_quarter, 8 * (17474 / 120 - 1));
  EXPECT_GT(std::fabs(player->notes.back().on_seconds - written->notes.back().on_seconds), 0.05);
  EXPECT_TRUE(ReadMidi(file("player.mid")).meters.empty());
}

// A change of key within a staff: KV1 to MIDI writes a key a staff, so
// this comes in from abc2midi's file.
constexpr const char* kChanges =
    "X:1\nT:changes\nM:3/4\nL:1/8\nQ:1/4=100\nK:G\n"
    "G2 A2 B2 | c4 B2 | [M:2/4] A2 G2 | [K:Eb] E2 F2 | G4 |\n"
    "w:Sing a-long the ri-ver, slow-ly down\n"
    "[M:3/4] B2 A2 G2 | F6 |\n"
    "w:home a-gain\n";

// abc2midi writes a change of meter and of key at its tick and the words
// as karaoke text events; the song made from its file is the one made from
// the ABC, and info lists the changes.
TEST_F(Kv1ScoreExportTest, AMidiFileOfAbc2midisComesInWithItsChangesOfMeterAndKeyAndItsWords) {
  if (!installed(kAbc2midi)) GTEST_SKIP() << "abc2midi (abcmidi) is not installed";
  Write(file("changes.abc"), kChanges);
  const auto abc2midi = Tool(kAbc2midi, {"changes.abc", "-o", "changes.mid"}, file(""));
  ASSERT_EQ(abc2midi.exit_code, 0) << abc2midi.err;
  convert(file("changes.abc"), "ABC.KV1");
  const auto run = kv1({"convert", file("changes.mid").string(), file("MID.KV1").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no syllable left out";

  const SongSummary abc = Summarise(file("ABC.KV1"));
  const SongSummary midi = Summarise(file("MID.KV1"));
  ExpectSameMusic(abc, midi, true, "abc2midi's file");
  // Not the same by chance: the changes are there to keep.
  EXPECT_EQ(midi.keys.size(), 2u);
  EXPECT_EQ(midi.words.size(), 12u);
  EXPECT_NE(std::adjacent_find(midi.bars.begin(), midi.bars.end(),
                               [](int a, int b) { return b - a == 48; }),
            midi.bars.end());

  const auto info = kv1({"info", file("changes.mid").string()});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("key signature: 1 sharp\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("changes of key and meter (of tracks 1 and 2):\n"
                          "  tick 2880, bar 3: time signature 2/4\n"
                          "  tick 3840, bar 4: key signature 3 flats\n"
                          "  tick 5760, bar 6: time signature 3/4\n"),
            std::string::npos)
      << info.out;
}

TEST_F(Kv1ScoreExportTest, RainsongGoesToMidiAbcAndMusicXmlWithItsLyricsPitchesAndKeys) {
  std::filesystem::copy_file(SampleSong("RAINSONG.KV1"), file("RAINSONG.KV1"));
  convert(file("RAINSONG.KV1"), "rain.mid");
  convert(file("RAINSONG.KV1"), "rain.abc");
  const MidiFacts midi = ReadMidi(file("rain.mid"));
  ASSERT_EQ(midi.notes.size(), 258u);

  // The lyrics: each syllable where its note starts (the song has some
  // under the second note of a tie, within the one note sounded), the words
  // in order.
  ASSERT_GE(midi.lyrics.size(), 200u);
  EXPECT_EQ(midi.lyrics[0], std::make_pair(0.0, std::string("Rain")));
  std::string words;
  for (const auto& lyric : midi.lyrics) {
    const double at = lyric.first;
    words += lyric.second + " ";
    EXPECT_TRUE(std::any_of(midi.notes.begin(), midi.notes.end(),
                            [&](const auto& n) { return n.on <= at + 1e-9 && at < n.off; }))
        << lyric.second << " at " << at;
  }
  EXPECT_NE(words.find("Drops keep a time, one two and three, ring- ing on"), std::string::npos)
      << words;
  // A key signature at each staff that changes it: none, 1 to 7 flats, 1 to 7 sharps, twice.
  std::vector<int> fifths;
  for (const auto& [at, f] : midi.keys) fifths.push_back(f);
  std::vector<int> expected;
  for (int round = 0; round < 2; ++round) {
    for (int f : {0, -1, -2, -3, -4, -5, -6, -7, 1, 2, 3, 4, 5, 6, 7}) expected.push_back(f);
  }
  EXPECT_EQ(fifths, expected);
  EXPECT_EQ(midi.meters.front().second[0], 4);
  EXPECT_EQ(midi.meters.front().second[1], 2);

  // abc2midi plays the ABC with the pitches of the MIDI file, on its beat.
  if (installed(kAbc2midi)) {
    const auto run = Tool(kAbc2midi, {"rain.abc", "-o", "abc.mid"}, file(""));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const MidiFacts abc = ReadMidi(file("abc.mid"));
    ASSERT_EQ(abc.notes.size(), midi.notes.size());
    for (std::size_t i = 0; i < abc.notes.size(); ++i) {
      EXPECT_EQ(abc.notes[i].key, midi.notes[i].key) << i;
      EXPECT_NEAR(abc.notes[i].on, midi.notes[i].on, 0.02) << i;
    }
  }
  // abcm2ps typesets it.
  if (installed(kAbcm2ps)) {
    const auto run = Tool(kAbcm2ps, {"rain.abc", "-O", "rain.ps"}, file(""));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const std::string& out : {run.out, run.err}) {
      std::istringstream lines(out);
      for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(lower.find("error"), std::string::npos) << line;
      }
    }
    EXPECT_GT(std::filesystem::file_size(file("rain.ps")), 10000u);
  }
}

TEST_F(Kv1ScoreExportTest, SongsComeBackFromAbcAndMidiWithTheirNotesBarsKeysAndWords) {
  for (const std::string& name : songs()) {
    const SongSummary original = Summarise(file(name + ".KV1"));
    ASSERT_FALSE(original.sounds.empty()) << name;

    // Through ABC: everything, lyrics too.
    convert(file(name + ".KV1"), name + ".abc");
    const auto back =
        kv1({"convert", file(name + ".abc").string(), file(name + "-ABC.KV1").string()});
    ASSERT_EQ(back.exit_code, 0) << name << ": " << back.err << Text(file(name + ".abc"));
    const SongSummary via_abc = Summarise(file(name + "-ABC.KV1"));
    ExpectSameMusic(original, via_abc, true, name + " via ABC");
    EXPECT_EQ(original.clefs, via_abc.clefs) << name << " via ABC";

    // Through MIDI: the notes at their times, the keys and their changes,
    // the lyrics, and the bar lines as the meter and its changes place them
    // (not after an upbeat, which the file does not tell).
    convert(file(name + ".KV1"), name + ".mid");
    convert(file(name + ".mid"), name + "-MID.KV1");
    // The file ends with the last note: a rest after it is no part of it.
    SongSummary notes = original;
    while (!notes.sounds.empty() && notes.sounds.back().key == 0) notes.sounds.pop_back();
    ExpectSameMusic(notes, Summarise(file(name + "-MID.KV1")), !HasUpbeat(original),
                    name + " via MIDI");
  }
}

// A MusicXML file's notes as pitches and lengths, and its syllables.
struct XmlNote {
  int key = 0;  // MIDI key, 0 a rest
  double quarters = 0;
  bool tie_start = false;
  std::string syllable;  // syllabic form and text
  bool operator==(const XmlNote&) const = default;
};

std::vector<XmlNote> XmlNotes(const std::string& xml, int* measures) {
  std::vector<XmlNote> notes;
  // The text of the first <name>...</name> in text.
  auto tag = [](const std::string& text, const std::string& name) -> std::optional<std::string> {
    const std::string open = "<" + name + ">";
    const std::size_t start = text.find(open);
    if (start == std::string::npos) return std::nullopt;
    const std::size_t end = text.find("</" + name + ">", start);
    if (end == std::string::npos) return std::nullopt;
    return text.substr(start + open.size(), end - start - open.size());
  };
  const double divisions = std::stod(tag(xml, "divisions").value_or("1"));
  // Each <note ...>...</note> in turn (not <notehead> or <notations>).
  std::vector<std::string> elements;
  for (std::size_t at = xml.find("<note"); at != std::string::npos;
       at = xml.find("<note", at + 1)) {
    const char after = at + 5 < xml.size() ? xml[at + 5] : '\0';
    if (after != ' ' && after != '>') continue;
    const std::size_t end = xml.find("</note>", at);
    if (end == std::string::npos) break;
    elements.push_back(xml.substr(at, end + 7 - at));
  }
  for (const std::string& n : elements) {
    XmlNote note;
    if (const auto step = tag(n, "step")) {
      static const std::map<char, int> kSemitone = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                                    {'G', 7}, {'A', 9}, {'B', 11}};
      note.key = 12 * (std::stoi(*tag(n, "octave")) + 1) + kSemitone.at((*step)[0]) +
                 (tag(n, "alter") ? std::stoi(*tag(n, "alter")) : 0);
    }
    note.quarters = std::stod(tag(n, "duration").value_or("0")) / divisions;
    note.tie_start = n.find("<tie type=\"start\"/>") != std::string::npos;
    if (const auto text = tag(n, "text"))
      note.syllable = tag(n, "syllabic").value_or("") + ":" + *text;
    notes.push_back(note);
  }
  *measures = 0;
  for (std::size_t at = xml.find("<measure "); at != std::string::npos;
       at = xml.find("<measure ", at + 1)) {
    ++*measures;
  }
  return notes;
}

TEST_F(Kv1ScoreExportTest, MuseScoreReadsEachSongsMusicXmlWithEveryNoteAndSyllable) {
  if (!KIVOPLAY_MUSESCORE_TESTS) {
    GTEST_SKIP() << "MuseScore runs in one build configuration only (KIVOPLAY_MUSESCORE_TESTS)";
  }
  if (!installed(kMuseScore)) GTEST_SKIP() << "MuseScore 3 (musescore3) is not installed";
  for (const std::string& name : songs()) {
    convert(file(name + ".KV1"), name + ".musicxml");
    const auto run =
        Tool(kMuseScore, {"-o", name + "-back.musicxml", name + ".musicxml"}, file(""),
             {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", file("").string()}});
    ASSERT_EQ(run.exit_code, 0) << name << ": " << run.err;
    int ours_measures = 0;
    int back_measures = 0;
    const auto ours = XmlNotes(Text(file(name + ".musicxml")), &ours_measures);
    const auto back = XmlNotes(Text(file(name + "-back.musicxml")), &back_measures);
    ASSERT_FALSE(ours.empty()) << name;
    ASSERT_EQ(ours.size(), back.size()) << name;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].key, back[i].key) << name << " note " << i;
      EXPECT_NEAR(ours[i].quarters, back[i].quarters, 1e-9) << name << " note " << i;
      EXPECT_EQ(ours[i].tie_start, back[i].tie_start) << name << " note " << i;
      EXPECT_EQ(ours[i].syllable, back[i].syllable) << name << " note " << i;
    }
    EXPECT_EQ(ours_measures, back_measures) << name;
  }
}

TEST_F(Kv1ScoreExportTest, TheScoreFilesSayWhatTheStaffShows) {
  std::filesystem::copy_file(SampleSong("RAINSONG.KV1"), file("RAINSONG.KV1"));
  convert(file("RAINSONG.KV1"), "rain.abc");
  convert(file("RAINSONG.KV1"), "rain.musicxml");
  const std::string abc = Text(file("rain.abc"));
  for (const char* line :
       {"X:1\nT:RAINSONG\nM:4/4\nL:1/8\nQ:1/4=96\nK:C clef=treble\n",
        // a tie, the sharp shown, a syllable a note; the staff's end
        // closes its bar
        "G2 B2 d2- d2 | e2 c B A4- | A2 z2 ^F2 G2 |\n",
        // the key changes at the staff; a triplet
        "[K:F clef=treble] B2 c2 B2 A2 | (3G2 A2 B2 c4 |",
        "w:Drops keep a time, one two and three, ring-ing on\n",
        // a natural the staff shows; a flat it shows though the key has it
        "e2 d c B2 =A2 | G8 |\n", "z2 _d2 |\n",
        // a bar of five eighths: the meter changes at a staff and
        // within one
        "M:5/8\n[K:Ab clef=treble] c B A G F/ G/ | [M:4/4] B2- B2 z4 | "
        "[M:2/4] z2 _d2 |\n",
        "M:4/4\n[K:Db clef=treble] B4- B4 |", "[K:C clef=bass] G,,2 B,,2 D,2 B,,2"}) {
    EXPECT_NE(abc.find(line), std::string::npos) << line << "\n" << abc;
  }
  const std::string xml = Text(file("rain.musicxml"));
  for (const char* part :
       {"<score-partwise version=\"3.1\">", "<work-title>RAINSONG</work-title>",
        "<per-minute>96</per-minute>", "<key><fifths>-1</fifths>", "<print new-system=\"yes\"/>",
        "<print new-page=\"yes\"/>", "<clef><sign>F</sign><line>4</line></clef>",
        "<time><beats>5</beats><beat-type>8</beat-type></time>",
        "<tuplet type=\"start\" bracket=\"yes\"/>", "<accidental>natural</accidental>",
        "<syllabic>begin</syllabic><text>ring</text>", "<syllabic>end</syllabic><text>ing</text>",
        "<bar-style>none</bar-style>"}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part;
  }
  // Ten pages, nine page breaks; thirty staves, twenty system breaks besides.
  auto count = [&](const std::string& what) {
    int n = 0;
    for (auto at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("new-page=\"yes\""), 9);
  EXPECT_EQ(count("new-system=\"yes\""), 20);
}

TEST_F(Kv1ScoreExportTest, InfoListsWhatTheWrittenBeatAndTheStaffCannotSay) {
  // A quarter note stored half as long again, and a note whose staff place
  // shows one pitch while another sounds.
  kv1::ScoreWriter w(100);
  w.staff(1, 1,
          kv1::StaffScore{
              kv1::Clef::kTreble,
              0,
              {kv1::NoteItem(0, kv1::Length::kQuarter), kv1::NoteItem(2, kv1::Length::kQuarter),
               kv1::NoteItem(4, kv1::Length::kHalf), kv1::BarItem()},
              ""});
  kv1::Song song = w.song();
  std::vector<kv1::Record*> notes;
  for (kv1::Record& r : song.records) {
    if (kv1::IsNote(r.glyph)) notes.push_back(&r);
  }
  ASSERT_EQ(notes.size(), 3u);
  notes[0]->ticks = static_cast<std::int16_t>(notes[0]->ticks * 3 / 2);
  notes[1]->pitch = static_cast<std::int16_t>(notes[1]->pitch + 1);  // G4 shown, G#4 sounds
  kv1::WriteBytes(file("ODD.KV1"), kv1::SongFileBytes(song));
  const auto info = kv1({"info", file("ODD.KV1").string()});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  for (const char* line :
       {"MIDI file: a quarter note of 600000 us (100 a minute)",
        "off its symbol: page 1, staff 1, x 104: a note of 1 quarter notes is stored as 261 ticks",
        "spelt as it sounds: page 1, staff 1, x 144: the staff shows G4, the pitch 37 sounds "
        "G#4"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line << "\n" << info.out;
  }
  // On the written beat the long note keeps its stored length; the rest
  // follow it.
  convert(file("ODD.KV1"), "odd.mid");
  convert(file("ODD.KV1"), "odd.musicxml");
  const MidiFacts midi = ReadMidi(file("odd.mid"));
  ASSERT_EQ(midi.notes.size(), 3u);
  EXPECT_NEAR(midi.notes[1].on, 261.0 * 100 / 17474, 1.0 / 480);
  EXPECT_EQ(midi.notes[1].key, 68);
  EXPECT_NE(Text(file("odd.musicxml")).find("<step>G</step><alter>1</alter><octave>4</octave>"),
            std::string::npos);
}

// The key signatures of a score file in order, each with the number of
// notes before it: MusicXML's <fifths>, or MuseScore's own file's KeySig.
// A key is its tags in turn, blanks between, then its number.
std::vector<std::pair<int, int>> KeysAmongNotes(const std::string& text, const std::string& note,
                                                const std::vector<std::string>& key) {
  std::vector<std::pair<int, int>> keys;
  int notes = 0;
  std::size_t at = 0;
  auto skip_blanks = [&] {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  };
  while (true) {
    const std::size_t next_note = text.find(note, at);
    const std::size_t next_key = text.find(key.front(), at);
    if (next_note == std::string::npos && next_key == std::string::npos) break;
    if (next_note < next_key) {
      ++notes;
      at = next_note + note.size();
      continue;
    }
    at = next_key;
    bool whole = true;
    for (const std::string& tag : key) {
      skip_blanks();
      whole = whole && text.compare(at, tag.size(), tag) == 0;
      if (whole) at += tag.size();
    }
    skip_blanks();
    if (!whole) {
      ++at;
      continue;
    }
    std::size_t used = 0;
    keys.emplace_back(notes, std::stoi(text.substr(at, 8), &used));
    at += used;
  }
  return keys;
}

// The ABC import lays out a tune's key change within a staff; each export
// keeps it before the note it stood before (the round trips through ABC and
// MIDI are the fixture's in the test above), and info spells every note
// against the key in effect.
TEST_F(Kv1ScoreExportTest, AKeyChangeWithinAStaffStaysBeforeItsNote) {
  Write(file("midkey.abc"), kMidStaffKeys);
  convert(file("midkey.abc"), "MIDKEY.KV1");
  const testing_support::SongFile song = ReadSongFile(file("MIDKEY.KV1"));
  int within = 0;
  for (const kv1::Record& r : song.records) {
    const bool key = (r.glyph >= 11 && r.glyph <= 25) || (r.glyph >= 31 && r.glyph <= 45);
    if (key && r.x != 38) ++within;
  }
  ASSERT_EQ(within, 2) << "the fixture changes key twice within a staff";

  const auto info = kv1({"info", file("MIDKEY.KV1").string()});
  ASSERT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.out.find("spelt as it sounds"), std::string::npos) << info.out;

  // Before notes 4 and 10: in the written file and as the player sounds them.
  const std::vector<std::pair<int, int>> keys = {{0, 1}, {4, -1}, {10, 2}};
  convert(file("MIDKEY.KV1"), "written.mid");
  convert(file("MIDKEY.KV1"), "player.mid", {"--timing", "player"});
  for (const char* name : {"written.mid", "player.mid"}) {
    const MidiFacts midi = ReadMidi(file(name));
    ASSERT_EQ(midi.notes.size(), 13u) << name;
    ASSERT_EQ(midi.keys.size(), keys.size()) << name;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      EXPECT_NEAR(midi.keys[k].first, midi.notes[keys[k].first].on, 1.0 / midi.division)
          << name << " key " << k;
      EXPECT_EQ(midi.keys[k].second, keys[k].second) << name << " key " << k;
    }
  }

  convert(file("MIDKEY.KV1"), "midkey.musicxml");
  const std::string xml = Text(file("midkey.musicxml"));
  EXPECT_EQ(KeysAmongNotes(xml, "<note>", {"<fifths>"}), keys) << xml;
  if (!KIVOPLAY_MUSESCORE_TESTS || !installed(kMuseScore)) return;
  // MuseScore's own file keeps the key within the bar, where its MusicXML
  // export would leave it out.
  const auto run = Tool(kMuseScore, {"-o", "midkey.mscx", "midkey.musicxml"}, file(""),
                        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", file("").string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(KeysAmongNotes(Text(file("midkey.mscx")), "<Chord>", {"<KeySig>", "<accidental>"}),
            keys);
}

}  // namespace
