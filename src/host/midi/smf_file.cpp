/*
 * Builds single events and puts the events of a whole file on one time line. The clock merges the
 * tracks by tick, picks out the tempo events and keeps a list of points, each with its tick, its
 * seconds and the length of a tick from there on. A tick is then converted from the nearest point
 * at or before it.
 */
#include "host/midi/smf_file.h"

#include <algorithm>

#include "peripherals/midi/midi_parser.h"

namespace host {

// data2 is dropped for a message that takes one data byte, such as a program change.
SmfEvent SmfChannelEvent(std::uint64_t tick, std::uint8_t status, std::uint8_t data1,
                         std::uint8_t data2) {
  SmfEvent e;
  e.tick = tick;
  e.status = status;
  e.data = {data1};
  if (peripherals::MidiDataBytes(status) == 2) e.data.push_back(data2);
  return e;
}

SmfEvent SmfMetaEvent(std::uint64_t tick, std::uint8_t type, std::vector<std::uint8_t> data) {
  SmfEvent e;
  e.tick = tick;
  e.status = kSmfMeta;
  e.type = type;
  e.data = std::move(data);
  return e;
}

// The tempo is stored in three bytes, highest first: 500,000 becomes 07 A1 20. Bits above the low
// 24 are lost.
SmfEvent SmfTempoEvent(std::uint64_t tick, std::uint32_t us_per_quarter) {
  return SmfMetaEvent(
      tick, kSmfMetaTempo,
      {static_cast<std::uint8_t>(us_per_quarter >> 16),
       static_cast<std::uint8_t>(us_per_quarter >> 8), static_cast<std::uint8_t>(us_per_quarter)});
}

std::optional<std::uint32_t> SmfTempoOf(const SmfEvent& event) {
  if (!event.is_meta(kSmfMetaTempo) || event.data.size() != 3) return std::nullopt;
  const std::uint32_t us = std::uint32_t{event.data[0]} << 16 | std::uint32_t{event.data[1]} << 8 |
                           std::uint32_t{event.data[2]};
  if (us == 0) return std::nullopt;
  return us;
}

// The result points into file, which must outlive it with its event lists unchanged.
std::vector<SmfPlacedEvent> SmfEventsInTimeOrder(const SmfFile& file) {
  std::vector<SmfPlacedEvent> all;
  for (std::size_t t = 0; t < file.tracks.size(); ++t) {
    for (const SmfEvent& e : file.tracks[t].events) all.push_back({t, &e});
  }
  // Each track is in order already: a stable sort keeps its order at a tick.
  std::stable_sort(all.begin(), all.end(), [](const SmfPlacedEvent& a, const SmfPlacedEvent& b) {
    return a.event->tick != b.event->tick ? a.event->tick < b.event->tick : a.track < b.track;
  });
  return all;
}

SmfClock::SmfClock(const SmfFile& file) {
  for (const SmfTrack& t : file.tracks) end_tick_ = std::max(end_tick_, t.end_tick);
  // SMPTE ticks have a fixed length, so one point is enough and tempo events are ignored. A rate
  // of 29 stands for 30000/1001 frames a second.
  if (file.division.in_frames()) {
    const double fps = file.division.frames_per_second() == 29 ? 30000.0 / 1001.0
                                                               : file.division.frames_per_second();
    const double ticks_per_second = fps * file.division.ticks_per_frame();
    changes_.push_back({0, 0, ticks_per_second > 0 ? 1.0 / ticks_per_second : 0});
    return;
  }
  const int ticks_per_quarter = file.division.ticks_per_quarter();
  const auto per_tick = [&](std::uint32_t us) {
    return ticks_per_quarter > 0 ? us / 1e6 / ticks_per_quarter : 0;
  };
  // This first point must exist before the loop, because seconds() is called there on the list
  // built so far. With 480 ticks a quarter note, a tempo of 250,000 at tick 960 starts at 1 s, and
  // tick 1440 falls at 1.25 s.
  changes_.push_back({0, 0, per_tick(kSmfDefaultUsPerQuarter)});
  for (const SmfPlacedEvent& p : SmfEventsInTimeOrder(file)) {
    const std::optional<std::uint32_t> us = SmfTempoOf(*p.event);
    if (!us) continue;
    const Change& last = changes_.back();
    const Change next{p.event->tick, seconds(p.event->tick), per_tick(*us)};
    // Of several tempos at one tick the last in time order wins, and ticks in the list stay
    // distinct.
    if (last.tick == next.tick) {
      changes_.back() = next;
    } else {
      changes_.push_back(next);
    }
    if (next.tick == 0) start_us_per_quarter_ = *us;
  }
}

double SmfClock::seconds(std::uint64_t tick) const {
  // The last change at or before the tick.
  const auto after = std::upper_bound(changes_.begin(), changes_.end(), tick,
                                      [](std::uint64_t t, const Change& c) { return t < c.tick; });
  // There is always an entry before after, as the list starts at tick 0.
  const Change& c = *(after - 1);
  return c.seconds + static_cast<double>(tick - c.tick) * c.seconds_per_tick;
}

}  // namespace host
