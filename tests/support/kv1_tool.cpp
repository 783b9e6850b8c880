#include "support/kv1_tool.h"

#include <smf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace testing_support {

ProgramRun RunKv1(const std::vector<std::string>& args, const std::filesystem::path& dir) {
  ProgramOptions options;
  options.binary = KV1_TOOL_BINARY;
  options.args = args;
  options.working_directory = dir;
  return RunProgram(options);
}

std::optional<MidiFileNotes> ReadMidiNotes(const std::filesystem::path& path) {
  smf_t* smf = smf_load(path.c_str());
  if (smf == nullptr) return std::nullopt;
  MidiFileNotes file;
  file.pulses_per_quarter = smf->ppqn;
  if (smf_tempo_t* tempo = smf_get_tempo_by_number(smf, 0)) {
    file.us_per_quarter = tempo->microseconds_per_quarter_note;
  }
  std::map<int, std::size_t> sounding;
  smf_rewind(smf);
  while (smf_event_t* e = smf_get_next_event(smf)) {
    if (e->midi_buffer_length < 3 || e->midi_buffer[0] >= 0xF0) continue;
    const int kind = e->midi_buffer[0] & 0xF0;
    const int key = e->midi_buffer[1];
    const bool on = kind == 0x90 && e->midi_buffer[2] > 0;
    const bool off = kind == 0x80 || (kind == 0x90 && e->midi_buffer[2] == 0);
    if (off || on) {
      if (const auto it = sounding.find(key); it != sounding.end()) {
        file.notes[it->second].off_pulses = e->time_pulses;
        file.notes[it->second].off_seconds = e->time_seconds;
        sounding.erase(it);
      }
    }
    if (on) {
      sounding[key] = file.notes.size();
      file.notes.push_back({key, (e->midi_buffer[0] & 0x0F) + 1, e->midi_buffer[2], e->time_pulses,
                            e->time_pulses, e->time_seconds, e->time_seconds});
    }
  }
  smf_delete(smf);
  return file;
}

SongFile ReadSongFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  SongFile song;
  std::size_t at = 0;
  auto next = [&](kv1::Record& r) {
    if (at + kv1::kRecordBytes > bytes.size()) return false;
    kv1::DecodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data() + at), kv1::kRecordBytes,
                      r);
    at += kv1::kRecordBytes;
    return true;
  };
  if (!next(song.head)) return song;
  kv1::Record r;
  while (next(r) && r.page <= kv1::kLastPage) song.records.push_back(r);
  for (int k = 0; k < kv1::kLyricLines && at + kv1::kLyricLineBytes <= bytes.size(); ++k) {
    const char* line = bytes.data() + at;
    song.lyrics.emplace_back(line, strnlen(line, kv1::kLyricLineBytes));
    at += kv1::kLyricLineBytes;
  }
  return song;
}

std::filesystem::path SampleSong(const std::string& name) {
  return std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs" / name;
}

}  // namespace testing_support
