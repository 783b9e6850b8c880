#pragma once
// MIDI files the tests read back, through the project's own reader: the
// file and its events of every track in the order they sound, each with
// its time in seconds.

#include <filesystem>
#include <optional>
#include <vector>

#include "host/midi/smf_file.h"

namespace testing_support {

// The file, or nullopt with why the reader refused it as a test failure.
std::optional<host::SmfFile> ReadMidiFile(const std::filesystem::path& path);

struct TimedMidiEvent {
  std::size_t track = 0;  // from 0
  double seconds = 0;
  host::SmfEvent event;
};
std::vector<TimedMidiEvent> TimedEvents(const host::SmfFile& file);

}  // namespace testing_support
