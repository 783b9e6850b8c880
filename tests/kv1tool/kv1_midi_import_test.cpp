// kv1 convert from a MIDI file: one voice quantised to the player's lengths,
// the track or channel chosen, and round trips that lose nothing the song
// can hold.

#include <gtest/gtest.h>
#include <smf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

void AddMeta(smf_track_t* track, std::vector<std::uint8_t> bytes) {
  smf_track_add_event_pulses(
      track, smf_event_new_from_pointer(bytes.data(), static_cast<int>(bytes.size())), 0);
}

// Track 1 the tempo (120 beats a minute), 3/4 time and one flat; the notes
// on the tracks and channels they name.
void WriteMidi(const std::filesystem::path& path, const std::vector<FileNote>& notes) {
  smf_t* smf = smf_new();
  ASSERT_EQ(smf_set_ppqn(smf, 480), 0);
  std::vector<smf_track_t*> tracks;
  for (int i = 0; i < 3; ++i) {
    tracks.push_back(smf_track_new());
    smf_add_track(smf, tracks.back());
  }
  AddMeta(tracks[0], {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  AddMeta(tracks[0], {0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08});
  AddMeta(tracks[0], {0xFF, 0x59, 0x02, 0xFF, 0x00});
  for (const FileNote& n : notes) {
    smf_track_t* t = tracks[static_cast<std::size_t>(n.track - 1)];
    smf_track_add_event_pulses(t, smf_event_new_from_bytes(0x90 | (n.channel - 1), n.key, 100),
                               n.on);
    smf_track_add_event_pulses(t, smf_event_new_from_bytes(0x80 | (n.channel - 1), n.key, 0),
                               n.on + n.length);
  }
  ASSERT_EQ(smf_save(smf, path.c_str()), 0);
  smf_delete(smf);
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
    ASSERT_EQ(kv1({"convert", SampleSong(name).string(), file("first.mid").string()}).exit_code, 0);
    ASSERT_EQ(kv1({"convert", file("first.mid").string(), file("BACK.KV1").string()}).exit_code, 0);
    ASSERT_EQ(kv1({"convert", file("BACK.KV1").string(), file("second.mid").string()}).exit_code,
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

}  // namespace
