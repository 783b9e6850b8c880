#pragma once
// The kv1 tool run as a user runs it, and what its files hold read back
// from the outside: MIDI files through the project's MIDI file reader, songs
// through the KV1 reader.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kv1/record.h"
#include "support/program_run.h"

namespace testing_support {

ProgramRun RunKv1(const std::vector<std::string>& args, const std::filesystem::path& dir);

struct MidiFileNote {
  int key = 0;
  int channel = 0;  // 1 to 16
  int velocity = 0;
  long on_pulses = 0;
  long off_pulses = 0;
  double on_seconds = 0;
  double off_seconds = 0;
};
struct MidiFileNotes {
  int pulses_per_quarter = 0;
  int us_per_quarter = 500000;  // the first tempo
  std::vector<MidiFileNote> notes;
};
std::optional<MidiFileNotes> ReadMidiNotes(const std::filesystem::path& path);

struct SongFile {
  kv1::Record head;
  std::vector<kv1::Record> records;  // between the head and the tail
  std::vector<std::string> lyrics;   // the 75 lines
};
SongFile ReadSongFile(const std::filesystem::path& path);

// A sample song of songs/.
std::filesystem::path SampleSong(const std::string& name);
// An ABC tune of tests/kv1tool/tunes/.
std::filesystem::path Tune(const std::string& name);

}  // namespace testing_support
