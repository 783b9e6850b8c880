// kv1 convert from a MIDI file: one voice quantised to the player's lengths,
// the track or channel chosen (the melody by default), transposed, a long
// melody in numbered songs, and round trips that lose nothing the song can
// hold; kv1 info of a MIDI file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/midi/smf_writer.h"
#include "kv1/symbols.h"
#include "support/kv1_tool.h"
#include "support/program_run.h"

namespace {

using testing_support::ReadMidiNotes;
using testing_support::ReadSongFile;
using testing_support::RunKv1;
using testing_support::SampleSong;

struct FileNote {
  int track = 2;
  int channel = 1;
  int key = 0;
  int on = 0;  // pulses, 480 a quarter note
  int length = 0;
};

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Track 1 the tempo (120 beats a minute), 3/4 time and one flat, and any
// other events given; the notes on the tracks and channels they name, at
// least three tracks, each named as names says ("" none).
void WriteMidi(const std::filesystem::path& path, const std::vector<FileNote>& notes,
               const std::vector<std::string>& names = {},
               const std::vector<host::SmfEvent>& conductor = {}) {
  host::SmfFile smf;
  smf.format = 1;
  smf.division = host::SmfDivision::TicksPerQuarter(480);
  std::size_t tracks = std::max<std::size_t>(3, names.size());
  for (const FileNote& n : notes) tracks = std::max(tracks, static_cast<std::size_t>(n.track));
  smf.tracks.resize(tracks);
  smf.tracks[0].events = {host::SmfTempoEvent(0, 500000),
                          host::SmfMetaEvent(0, host::kSmfMetaTimeSignature, {3, 2, 0x18, 8}),
                          host::SmfMetaEvent(0, host::kSmfMetaKeySignature, {0xFF, 0})};
  smf.tracks[0].events.insert(smf.tracks[0].events.end(), conductor.begin(), conductor.end());
  for (std::size_t t = 0; t < names.size(); ++t) {
    if (names[t].empty()) continue;
    smf.tracks[t].events.insert(
        smf.tracks[t].events.begin(),
        host::SmfMetaEvent(0, host::kSmfMetaTrackName, {names[t].begin(), names[t].end()}));
  }
  for (const FileNote& n : notes) {
    auto& events = smf.tracks[static_cast<std::size_t>(n.track - 1)].events;
    const auto channel = static_cast<std::uint8_t>(n.channel - 1);
    const auto key = static_cast<std::uint8_t>(n.key);
    events.push_back(
        host::SmfChannelEvent(static_cast<std::uint64_t>(n.on), 0x90 | channel, key, 100));
    events.push_back(
        host::SmfChannelEvent(static_cast<std::uint64_t>(n.on + n.length), 0x80 | channel, key, 0));
  }
  for (host::SmfTrack& t : smf.tracks) {
    std::stable_sort(
        t.events.begin(), t.events.end(),
        [](const host::SmfEvent& a, const host::SmfEvent& b) { return a.tick < b.tick; });
  }
  WriteBytes(path, host::EncodeSmf(smf));
}

struct Element {
  bool note = true;
  int key = 0;  // notes
  int ticks = 0;
  int group = 0;
};

std::vector<Element> ElementsOf(const testing_support::SongFile& song) {
  std::vector<Element> elements;
  for (const kv1::Record& r : song.records) {
    if (kv1::IsNote(r.glyph)) elements.push_back({true, r.pitch + 31, r.ticks, r.group});
    if (kv1::IsRest(r.glyph)) elements.push_back({false, 0, r.ticks, 0});
  }
  return elements;
}

class Kv1MidiImportTest : public ::testing::Test {
 protected:
  testing_support::ProgramRun kv1(const std::vector<std::string>& args) {
    return RunKv1(args, dir_.path());
  }
  std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }

  testing_support::TempDir dir_;
};

TEST_F(Kv1MidiImportTest, OneVoiceQuantisedWithItsRestsTiesTripletsBarsKeyAndTempo) {
  WriteMidi(file("tune.mid"), {
                                  // A chord: its top note stays.
                                  {2, 1, 60, 0, 470},
                                  {2, 1, 64, 2, 475},
                                  {2, 1, 67, 1, 478},
                                  {2, 1, 69, 480, 235},   // an eighth, then an eighth's rest
                                  {2, 1, 70, 960, 718},   // a dotted quarter over the bar line
                                  {2, 1, 77, 1680, 240},  // an eighth
                                  {2, 1, 72, 1920, 160},
                                  {2, 1, 74, 2080, 160},
                                  {2, 1, 76, 2240, 160},  // a triplet
                                  {2, 1, 67, 2400, 480},  // a quarter to the end of bar 2
                                  {3, 3, 62, 0, 960},
                                  {3, 3, 64, 960, 960},  // another voice
                              });
  const auto run = kv1({"convert", file("tune.mid").string(), file("TUNE.KV1").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("warning: 2 notes"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;

  const auto song = ReadSongFile(file("TUNE.KV1"));
  // 120 beats a minute is nearest the beat of tempo 119, whose quarter note
  // sounds 145 ticks: a quarter note of 146, an eighth of 73, a triplet's
  // eighth of 48.
  EXPECT_EQ(song.head.tempo, 119);
  const std::vector<Element> want = {{true, 67, 146, 0}, {true, 69, 73, 0}, {false, 0, 73, 0},
                                     {true, 70, 146, 1}, {true, 70, 73, 2}, {true, 77, 73, 0},
                                     {true, 72, 48, 1},  {true, 74, 48, 3}, {true, 76, 48, 3},
                                     {true, 67, 146, 0}};
  const std::vector<Element> got = ElementsOf(song);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].note, want[i].note) << i;
    EXPECT_EQ(got[i].key, want[i].key) << i;
    EXPECT_EQ(got[i].ticks, want[i].ticks) << i;
    EXPECT_EQ(got[i].group, want[i].group) << i;
  }
  int bars = 0;
  for (const kv1::Record& r : song.records) {
    bars += r.glyph == kv1::kBarLine;
    EXPECT_NE(r.glyph, kv1::kFlat);  // B flat is the key's
    if (r.x == 38) {
      EXPECT_EQ(r.glyph, kv1::kTrebleKeySignature + 1);
    }
  }
  EXPECT_EQ(bars, 2);  // 3/4: after the dotted quarter's first beat, and at the end

  // The other voice, by its track or by its channel.
  for (const std::vector<std::string>& choice :
       {std::vector<std::string>{"--track", "3"}, std::vector<std::string>{"--channel", "3"}}) {
    std::vector<std::string> args = {"convert", file("tune.mid").string(),
                                     file("OTHER.KV1").string()};
    args.insert(args.end(), choice.begin(), choice.end());
    ASSERT_EQ(kv1(args).exit_code, 0) << choice[0];
    const std::vector<Element> other = ElementsOf(ReadSongFile(file("OTHER.KV1")));
    // Two half notes in 3/4: the second is tied over the bar line.
    ASSERT_EQ(other.size(), 3u) << choice[0];
    EXPECT_EQ(other[0].key, 62);
    EXPECT_EQ(other[0].ticks, 293);
    EXPECT_EQ(other[1].key, 64);
    EXPECT_EQ(other[1].group, 1);
    EXPECT_EQ(other[2].key, 64);
    EXPECT_EQ(other[2].group, 2);
  }
  const auto no_track =
      kv1({"convert", file("tune.mid").string(), file("NONE.KV1").string(), "--track", "9"});
  EXPECT_EQ(no_track.exit_code, 1);
  EXPECT_NE(no_track.err.find("no track 9"), std::string::npos) << no_track.err;
  std::ofstream(file("text.mid")) << "not a MIDI file";
  const auto not_midi = kv1({"convert", file("text.mid").string(), file("NONE.KV1").string()});
  EXPECT_EQ(not_midi.exit_code, 1);
  EXPECT_NE(not_midi.err.find("not a Standard MIDI File"), std::string::npos) << not_midi.err;
}

// What a sounded note of a song is: one note, a tie sounding once, or each
// note of a triplet; and whether it was a plain note, and of which value.
struct Sound {
  bool plain = false;
  int key = 0;
  int value = 0;  // 0 whole to 5 thirty-second
};

std::vector<Sound> SoundsOf(const testing_support::SongFile& song) {
  std::vector<Sound> sounds;
  bool in_tie = false;
  for (const kv1::Record& r : song.records) {
    if (!kv1::IsNote(r.glyph)) continue;
    const int value = r.glyph <= kv1::kWholeNoteLow         ? 0
                      : r.glyph <= kv1::kThirtySecondNoteUp ? r.glyph - kv1::kHalfNoteUp + 1
                                                            : r.glyph - kv1::kHalfNoteDown + 1;
    const bool triplet_start = r.group == 1 && !in_tie;
    if (r.group == 3) {
      sounds.push_back({false, r.pitch + 31, value});
      continue;
    }
    if (in_tie) {
      in_tie = r.group == 1;
      continue;
    }
    sounds.push_back({r.group == 0, r.pitch + 31, value});
    in_tie = triplet_start;
  }
  return sounds;
}

TEST_F(Kv1MidiImportTest, ASongThroughMidiAndBackSoundsAsItDidAndKeepsItsPlainNotes) {
  for (const char* name : {"MELODY.KV1", "RAINSONG.KV1"}) {
    ASSERT_EQ(kv1({"convert", SampleSong(name).string(), file("first.mid").string(), "--timing",
                   "player"})
                  .exit_code,
              0);
    ASSERT_EQ(kv1({"convert", file("first.mid").string(), file("BACK.KV1").string()}).exit_code, 0);
    ASSERT_EQ(kv1({"convert", file("BACK.KV1").string(), file("second.mid").string(), "--timing",
                   "player"})
                  .exit_code,
              0);
    const auto first = ReadMidiNotes(file("first.mid"));
    const auto second = ReadMidiNotes(file("second.mid"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->us_per_quarter, first->us_per_quarter) << name;
    ASSERT_EQ(second->notes.size(), first->notes.size()) << name;
    for (std::size_t i = 0; i < first->notes.size(); ++i) {
      EXPECT_EQ(second->notes[i].key, first->notes[i].key) << name << " " << i;
      EXPECT_EQ(second->notes[i].on_pulses, first->notes[i].on_pulses) << name << " " << i;
      EXPECT_EQ(second->notes[i].off_pulses, first->notes[i].off_pulses) << name << " " << i;
    }
    // Each plain note comes back as the note it was.
    const auto before = SoundsOf(ReadSongFile(SampleSong(name)));
    const auto after = SoundsOf(ReadSongFile(file("BACK.KV1")));
    ASSERT_EQ(after.size(), before.size()) << name;
    int plain = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (!before[i].plain) continue;
      ++plain;
      EXPECT_TRUE(after[i].plain) << name << " " << i;
      EXPECT_EQ(after[i].key, before[i].key) << name << " " << i;
      EXPECT_EQ(after[i].value, before[i].value) << name << " " << i;
    }
    EXPECT_GT(plain, 20) << name;
  }
}

TEST_F(Kv1MidiImportTest, AMalformedFileIsRefusedWithOneLineNamingTheByteAndASloppyOneIsRead) {
  // A track without its end-of-track event, as the file's last 30 bytes
  // tell: read, one note. No library's line reaches the terminal.
  const std::vector<std::uint8_t> head = {'M', 'T', 'h', 'd', 0,   0,   0,   6, 0, 0, 0,
                                          1,   0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, 8};
  std::vector<std::uint8_t> no_end = head;
  no_end.insert(no_end.end(), {0, 0x90, 60, 64, 0x60, 0x80, 60, 0});
  WriteBytes(file("noend.mid"), no_end);
  const auto sloppy = kv1({"convert", file("noend.mid").string(), file("NOEND.KV1").string()});
  EXPECT_EQ(sloppy.exit_code, 0) << sloppy.err;
  EXPECT_EQ(sloppy.err, "");
  const std::vector<Element> one = ElementsOf(ReadSongFile(file("NOEND.KV1")));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].key, 60);

  // Cut inside its last event: what is there, and a warning.
  std::vector<std::uint8_t> cut = no_end;
  cut[21] = 16;
  cut.insert(cut.end(), {0, 0x90, 62, 64, 0x60});
  WriteBytes(file("cut.mid"), cut);
  const auto short_file = kv1({"convert", file("cut.mid").string(), file("CUT.KV1").string()});
  EXPECT_EQ(short_file.exit_code, 0) << short_file.err;
  EXPECT_EQ(short_file.err, "kv1: " + file("cut.mid").string() +
                                ": warning: the file ends 3 bytes before the end of track 1; what "
                                "is there is read\n");

  const struct {
    const char* name;
    std::vector<std::uint8_t> track;
    std::string says;
  } rows[] = {
      {"short.mid",
       {0, 0x90, 60, 64, 0x60, 0x80, 60},
       "byte 27: a note off runs past the end of its track"},
      {"nostatus.mid",
       {0, 60, 64, 0x60, 0x80, 60, 0},
       "byte 23: a data byte (0x3C) with no status byte before it"},
      {"vlq.mid",
       {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60},
       "byte 22: a delta time of more than four bytes"},
      {"clock.mid",
       {0, 0x90, 60, 64, 0, 0xF8, 0, 0},
       "byte 27: 0xF8 begins no event a MIDI file holds"},
  };
  for (const auto& row : rows) {
    std::vector<std::uint8_t> bytes = head;
    bytes[21] = static_cast<std::uint8_t>(row.track.size());
    bytes.insert(bytes.end(), row.track.begin(), row.track.end());
    WriteBytes(file(row.name), bytes);
    const auto run = kv1({"convert", file(row.name).string(), file("NONE.KV1").string()});
    EXPECT_EQ(run.exit_code, 1) << row.name;
    EXPECT_EQ(run.err, "kv1: " + file(row.name).string() + ": " + row.says + "\n");
    EXPECT_FALSE(std::filesystem::exists(file("NONE.KV1"))) << row.name;
  }

  // Time in frames.
  std::vector<std::uint8_t> frames = no_end;
  frames[12] = 0xE7;
  frames[13] = 40;
  WriteBytes(file("frames.mid"), frames);
  const auto smpte = kv1({"convert", file("frames.mid").string(), file("NONE.KV1").string()});
  EXPECT_EQ(smpte.exit_code, 1);
  EXPECT_EQ(smpte.err,
            "kv1: " + file("frames.mid").string() + ": its time is in frames, not beats\n");

  // What cannot be read as a file.
  const auto missing = kv1({"convert", file("missing.mid").string(), file("NONE.KV1").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "kv1: " + file("missing.mid").string() +
                             ": cannot be read: No such file or directory\n");
  std::filesystem::create_directory(file("folder.mid"));
  const auto folder = kv1({"convert", file("folder.mid").string(), file("NONE.KV1").string()});
  EXPECT_EQ(folder.exit_code, 1);
  EXPECT_EQ(folder.err, "kv1: " + file("folder.mid").string() + ": not a regular file\n");
}

std::vector<int> KeysOf(const testing_support::SongFile& song) {
  std::vector<int> keys;
  for (const Element& e : ElementsOf(song)) {
    if (e.note) keys.push_back(e.key);
  }
  return keys;
}

// Six tracks: no notes; a melody an octave too high; a bass of more notes
// in chords, an octave too low; drums with the most notes; a range no
// transposition brings in; one that a semitone down does.
class Kv1MidiTracksTest : public Kv1MidiImportTest {
 protected:
  void SetUp() override {
    std::vector<FileNote> notes;
    for (int i = 0; i < 5; ++i)
      notes.push_back({2, 1, std::vector{84, 86, 89, 91, 95}[i], 480 * i, 480});
    for (const auto& [key, on] : std::vector<std::pair<int, int>>{
             {24, 0}, {30, 0}, {40, 480}, {43, 480}, {48, 960}, {60, 1440}}) {
      notes.push_back({3, 2, key, on, 480});
    }
    for (int i = 0; i < 12; ++i) notes.push_back({4, 10, i % 2 == 0 ? 36 : 42, 240 * i, 240});
    notes.push_back({5, 3, 20, 0, 480});
    notes.push_back({5, 3, 100, 480, 480});
    notes.push_back({6, 4, 34, 0, 480});
    notes.push_back({6, 5, 89, 480, 480});
    WriteMidi(file("band.mid"), notes, {"Conductor", "Flute", "Cello", "Kit", "", "Harp"},
              {host::SmfTempoEvent(1920, 600000)});
  }
  testing_support::ProgramRun convert(std::vector<std::string> options) {
    std::vector<std::string> args = {"convert", file("band.mid").string(),
                                     file("BAND.KV1").string()};
    args.insert(args.end(), options.begin(), options.end());
    return kv1(args);
  }
  std::string warned(const std::string& source, int notes, int lowest) const {
    return "kv1: " + file("band.mid").string() + ": " + source +
           ": warning: " + std::to_string(notes) + (notes == 1 ? " note" : " notes") +
           " outside the keys the staves show (" + std::to_string(lowest) +
           " to 88) moved by whole octaves into them\n";
  }
};

TEST_F(Kv1MidiTracksTest, InfoListsEachTrackWithHowItConvertsAndMarksTheMelody) {
  const auto run = kv1({"info", file("band.mid").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            file("band.mid").string() +
                ": a Standard MIDI File of format 1, 6 tracks\n"
                "division: 480 pulses a quarter note\n"
                "key signature: 1 flat\n"
                "tempo map: 2 tempos; a song keeps the first, tempo 119\n"
                "  beat 1: 120.00 quarter notes a minute (a beat of 500000 us)\n"
                "  beat 5: 100.00 quarter notes a minute (a beat of 600000 us)\n"
                "tracks (* the default, the melody):\n"
                "  track 1 \"Conductor\": no notes\n"
                "* track 2 \"Flute\": channel 1, 5 notes, keys 84 (C6) to 95 (B6), one voice, "
                "converts with --transpose -12\n"
                "  track 3 \"Cello\": channel 2, 6 notes, keys 24 (C1) to 60 (C4), notes "
                "overlap, converts with --transpose 12\n"
                "  track 4 \"Kit\": channel 10 (drums), 12 notes, keys 36 (C2) to 42 (F#2), one "
                "voice, converts as it is\n"
                "  track 5 (no name): channel 3, 2 notes, keys 20 (G#0) to 100 (E7), one voice, "
                "wider than the keys the staves show (32 to 88): converts with notes moved by "
                "octaves\n"
                "  track 6 \"Harp\": channels 4, 5, 2 notes, keys 34 (A#1) to 89 (F6), one voice, "
                "converts with --transpose -1\n");
}

TEST_F(Kv1MidiTracksTest, TheMelodyByDefaultTransposedAsAskedAndWhatStaysOutFoldedByOctaves) {
  const struct {
    std::vector<std::string> options;
    std::vector<int> keys;
    std::string warning;  // besides the tempo's and the chords'
  } rows[] = {
      // The melody, not the drums or the bass of more notes; what no staff
      // shows goes down an octave.
      {{}, {84, 86, 77, 79, 83}, warned("track 2", 3, 32)},
      {{"--transpose", "-12"}, {72, 74, 77, 79, 83}, ""},
      // The bass: of the chord its top note, and that folded up.
      {{"--track", "3"}, {42, 43, 48, 60}, warned("track 3", 1, 32)},
      {{"--track", "3", "--transpose", "12"}, {42, 55, 60, 72}, ""},
      {{"--track", "5"}, {32, 88}, warned("track 5", 2, 32)},
      {{"--track", "5", "--transpose", "-127"}, {37, 33}, warned("track 5", 2, 32)},
      // A semitone down: E major, four sharps, whose lowest shown key is
      // the A (33).
      {{"--track", "6", "--transpose", "-1"}, {33, 88}, ""},
      // Three down: D major, two sharps, whose staves show 33 to 88; the G
      // below the player's keys (31) goes up an octave.
      {{"--track", "6", "--transpose", "-3"}, {43, 86}, warned("track 6", 1, 33)},
  };
  for (const auto& row : rows) {
    const std::string args = ::testing::PrintToString(row.options);
    const auto run = convert(row.options);
    ASSERT_EQ(run.exit_code, 0) << args << run.err;
    std::string folding;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("moved by whole octaves") != std::string::npos) folding += line + "\n";
    }
    EXPECT_EQ(folding, row.warning) << args;
    EXPECT_EQ(KeysOf(ReadSongFile(file("BAND.KV1"))), row.keys) << args;
  }
  // The key moves with the notes: each staff's key signature has four sharps.
  ASSERT_EQ(convert({"--track", "6", "--transpose", "-1"}).exit_code, 0);
  int signatures = 0;
  for (const kv1::Record& r : ReadSongFile(file("BAND.KV1")).records) {
    if (r.x != 38) continue;
    ++signatures;
    EXPECT_TRUE(r.glyph == kv1::kTrebleKeySignature + 11 || r.glyph == kv1::kBassKeySignature + 11)
        << r.glyph;
  }
  EXPECT_GT(signatures, 0);
}

TEST_F(Kv1MidiImportTest, ALongMelodyMakesNumberedSongsOfAtMost25PagesOrIsRefusedWithoutPercentD) {
  std::vector<FileNote> notes;
  std::vector<int> keys;
  for (int i = 0; i < 2400; ++i) {
    keys.push_back(60 + i % 13);
    notes.push_back({2, 1, keys.back(), 480 * i, 480});
  }
  WriteMidi(file("long.mid"), notes);
  const auto one = kv1({"convert", file("long.mid").string(), file("LONG.KV1").string()});
  EXPECT_EQ(one.exit_code, 1);
  EXPECT_NE(one.err.find("kv1: " + file("long.mid").string() + ": track 2: it makes "),
            std::string::npos)
      << one.err;
  EXPECT_NE(one.err.find(" songs of at most 25 pages: an output name with %d (" +
                         file("LONG%d.KV1").string() + ") writes them numbered from 1\n"),
            std::string::npos)
      << one.err;
  EXPECT_FALSE(std::filesystem::exists(file("LONG.KV1")));

  const auto run = kv1({"convert", file("long.mid").string(), file("LONG%d.KV1").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto songs = static_cast<int>(std::count(run.out.begin(), run.out.end(), '\n'));
  ASSERT_GE(songs, 2) << run.out;
  EXPECT_NE(one.err.find("makes " + std::to_string(songs) + " songs"), std::string::npos);
  std::vector<int> heard;
  for (int n = 1; n <= songs; ++n) {
    const auto name = file("LONG" + std::to_string(n) + ".KV1");
    ASSERT_TRUE(std::filesystem::exists(name)) << n;
    const auto song = ReadSongFile(name);
    int last_page = 0;
    for (const kv1::Record& r : song.records) last_page = std::max<int>(last_page, r.page);
    if (n < songs) {
      EXPECT_EQ(last_page, 25) << n;
    } else {
      EXPECT_LE(last_page, 25);
    }
    const auto k = KeysOf(song);
    heard.insert(heard.end(), k.begin(), k.end());
  }
  EXPECT_FALSE(std::filesystem::exists(file("LONG" + std::to_string(songs + 1) + ".KV1")));
  EXPECT_EQ(heard, keys);

  // Far past any sane length: refused before it is laid out, and once laid
  // out when the rests fill more than 99 songs.
  for (const int far : {2000000000, 200000000}) {
    WriteMidi(file("far.mid"), {{2, 1, 60, 0, 480}, {2, 1, 62, far, 480}});
    const auto refused = kv1({"convert", file("far.mid").string(), file("FAR%d.KV1").string()});
    EXPECT_EQ(refused.exit_code, 1) << far;
    EXPECT_EQ(refused.err, "kv1: " + file("far.mid").string() +
                               ": track 2: the melody would make more than 99 songs of 25 pages\n");
    EXPECT_FALSE(std::filesystem::exists(file("FAR1.KV1"))) << far;
  }
}

}  // namespace
