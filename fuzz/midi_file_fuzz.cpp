// Any bytes as a Standard MIDI File: read, or refused with an offset within
// the bytes (or at their end); a file read is timed event by event, and written again by the
// writer reads back as the same file.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/midi/smf_reader.h"
#include "host/midi/smf_writer.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  host::SmfFile file;
  try {
    file = host::ReadSmf(std::span<const std::uint8_t>(data, size));
  } catch (const host::SmfRefusal& refusal) {
    Require(refusal.offset() <= size);
    return 0;
  }
  const host::SmfClock clock(file);
  for (const host::SmfPlacedEvent& p : host::SmfEventsInTimeOrder(file)) {
    Require(p.track < file.tracks.size() && p.event->tick <= file.tracks[p.track].end_tick);
    Require(std::isfinite(clock.seconds(p.event->tick)));
  }
  Require(std::isfinite(clock.length_seconds()));

  // What was read, written again (format 0 of other than one track as
  // format 1), is read back as it was.
  if (file.format == 0 && file.tracks.size() != 1) file.format = 1;
  const host::SmfFile again = host::ReadSmf(host::EncodeSmf(file));
  Require(again.format == file.format && again.division == file.division &&
          again.tracks.size() == file.tracks.size());
  for (std::size_t t = 0; t < file.tracks.size(); ++t) {
    Require(again.tracks[t].events == file.tracks[t].events);
    Require(again.tracks[t].end_tick == file.tracks[t].end_tick && again.tracks[t].ended &&
            again.tracks[t].bytes_missing == 0);
  }
  return 0;
}
