#pragma once
// The sound the player makes for a song on one of its output devices, into
// a WAV or FLAC file from the start of the song to the end of its last
// element and the release after it.

#include <filesystem>

#include "song_timing.h"

namespace kv1tool {

enum class Device { kSpeaker = 1, kFm = 2, kMidi = 4 };

struct AudioJob {
  std::filesystem::path song;
  std::filesystem::path fonts;
  std::filesystem::path output;
  Device device = Device::kFm;
  bool progress = true;  // a bar on standard error when it is a terminal
  double gain_db = 0;
};

// Throws ConvertError when the file cannot be written or the device cannot
// be had.
void WriteAudioFile(const AudioJob& job, const SongTiming& timing);

}  // namespace kv1tool
