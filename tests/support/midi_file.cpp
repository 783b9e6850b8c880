/*
 * Loads MIDI files through the project's reader and flattens their tracks into one list of events
 * timed in seconds.
 */
#include "support/midi_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/midi/smf_reader.h"

namespace testing_support {

std::optional<host::SmfFile> ReadMidiFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // ADD_FAILURE marks the test failed but lets it run on, so the caller still has to stop on
    // nullopt.
    ADD_FAILURE() << path << ": cannot be read";
    return std::nullopt;
  }
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  try {
    return host::ReadSmf(bytes);
  } catch (const host::SmfRefusal& refusal) {
    ADD_FAILURE() << path << ": " << refusal.what();
    return std::nullopt;
  }
}

std::vector<TimedMidiEvent> TimedEvents(const host::SmfFile& file) {
  // The clock is built from the same file as the events, as their ticks mean nothing without its
  // tempos.
  const host::SmfClock clock(file);
  std::vector<TimedMidiEvent> events;
  for (const host::SmfPlacedEvent& p : host::SmfEventsInTimeOrder(file)) {
    events.push_back({p.track, clock.seconds(p.event->tick), *p.event});
  }
  return events;
}

}  // namespace testing_support
