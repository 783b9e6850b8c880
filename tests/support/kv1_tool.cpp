/*
 * Starts the kv1 tool in a given directory and reads back MIDI and song files as plain notes,
 * records and lyric lines for tests to compare. ReadMidiNotes pairs note-on and note-off events
 * into notes and gives nullopt when the MIDI reader does. ReadSongFile has no failure value: a
 * missing or short file shows as default or shorter contents.
 */
#include "support/kv1_tool.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include "support/midi_file.h"

namespace testing_support {

ProgramRun RunKv1(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  ProgramOptions options;
  options.binary = KV1_TOOL_BINARY;
  options.args = args;
  options.working_directory = dir;
  return RunProgram(options);
}

std::optional<MidiFileNotes> ReadMidiNotes(const std::filesystem::path& path) {
  const std::optional<host::SmfFile> smf = ReadMidiFile(path);
  if (!smf) return std::nullopt;
  MidiFileNotes file;
  file.pulses_per_quarter = smf->division.ticks_per_quarter();
  file.us_per_quarter = static_cast<int>(host::SmfClock(*smf).start_us_per_quarter());
  // Indices into file.notes rather than pointers, since push_back may move the notes.
  std::map<int, std::size_t> sounding;
  for (const TimedMidiEvent& timed : TimedEvents(*smf)) {
    const host::SmfEvent& e = timed.event;
    // Both data bytes, key and velocity, are read below, so a message with one data byte is passed
    // over.
    if (!e.is_channel() || e.data.size() != 2) continue;
    const int key = e.data[0];
    const auto pulses = static_cast<long>(e.tick);
    const bool on = e.is_note_on();
    if (e.is_note_off() || on) {
      // A second note-on ends the first note: key 60 struck at pulse 0 and again at 480 gives a
      // note from 0 to 480 and a new one from 480.
      if (const auto it = sounding.find(key); it != sounding.end()) {
        file.notes[it->second].off_pulses = pulses;
        file.notes[it->second].off_seconds = timed.seconds;
        sounding.erase(it);
      }
    }
    if (on) {
      sounding[key] = file.notes.size();
      // The end starts equal to the beginning, so a note that is never released keeps length 0.
      file.notes.push_back(
          {key, e.channel() + 1, e.data[1], pulses, pulses, timed.seconds, timed.seconds});
    }
  }
  return file;
}

SongFile ReadSongFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  SongFile song;
  std::size_t at = 0;
  auto next = [&](kv1::Record& r) {
    // Only whole records are decoded; with fewer than 26 bytes left, the position stays where it
    // is.
    if (at + kv1::kRecordBytes > bytes.size()) return false;
    kv1::DecodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), kv1::kRecordBytes,
                      r);
    at += kv1::kRecordBytes;
    return true;
  };
  if (!next(song.head)) return song;
  // The record that ends the loop by its page is already consumed, so the position then stands at
  // the first lyric line.
  kv1::Record r;
  while (next(r) && r.page <= kv1::kLastPage) song.records.push_back(r);
  for (int k = 0; k < kv1::kLyricLines && at + kv1::kLyricLineBytes <= bytes.size(); ++k) {
    const char* line = bytes.data() + at;
    // A line may fill all 80 bytes with no NUL, so the search for its end is bounded.
    song.lyrics.emplace_back(line, strnlen(line, kv1::kLyricLineBytes));
    at += kv1::kLyricLineBytes;
  }
  return song;
}

std::filesystem::path SampleSong(const std::string& name) {
  return std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs" / name;
}

std::filesystem::path Tune(const std::string& name) {
  return std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "tests" / "kv1tool" / "tunes" / name;
}

}  // namespace testing_support
