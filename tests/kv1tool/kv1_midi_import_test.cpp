// kv1 convert from a MIDI file: one voice quantised to the player's lengths,
// the track or channel chosen, and round trips that lose nothing the song
// can hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// Track 1 the tempo (120 beats a minute), 3/4 time and one flat; the notes
// on the tracks and channels they name.
void WriteMidi(const std::filesystem::path& path, const std::vector<FileNote>& notes) {
  host::SmfFile smf;
  smf.format = 1;
  smf.division = host::SmfDivision::TicksPerQuarter(480);
  smf.tracks.resize(3);
  smf.tracks[0].events = {host::SmfTempoEvent(0, 500000),
                          host::SmfMetaEvent(0, host::kSmfMetaTimeSignature, {3, 2, 0x18, 8}),
                          host::SmfMetaEvent(0, host::kSmfMetaKeySignature, {0xFF, 0})};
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

}  // namespace
