#include "midi_signatures.h"

#include <algorithm>

namespace kv1tool {
namespace {

// Of changes at one tick the last holds; the first holds from the start.
template <typename Change, typename Same>
void Add(std::vector<Change>& changes, Change change, Same same) {
  if (!changes.empty() &&
      (changes.back().tick == change.tick || (changes.size() == 1 && change.tick == 0))) {
    changes.pop_back();
  }
  if (changes.empty()) change.tick = 0;
  if (changes.empty() || !same(changes.back(), change)) changes.push_back(change);
}

}  // namespace

MidiSignatures SignaturesOf(const host::SmfFile& smf, int track) {
  MidiSignatures signatures;
  for (const host::SmfPlacedEvent& p : host::SmfEventsInTimeOrder(smf)) {
    const host::SmfEvent& e = *p.event;
    if (track != 0 && p.track != 0 && static_cast<int>(p.track) + 1 != track) continue;
    if (e.data.size() < 2) continue;
    if (e.is_meta(host::kSmfMetaTimeSignature)) {
      // A meter of no beats, or of beats shorter than a thirty-second note,
      // is no meter a staff shows.
      if (e.data[0] == 0 || e.data[1] > 5) continue;
      Add(signatures.meters, MidiMeter{e.tick, e.data[0], 1 << e.data[1]},
          [](const MidiMeter& a, const MidiMeter& b) {
            return a.beats == b.beats && a.beat_value == b.beat_value;
          });
    } else if (e.is_meta(host::kSmfMetaKeySignature)) {
      const int sharps = std::clamp(static_cast<int>(static_cast<std::int8_t>(e.data[0])), -7, 7);
      Add(signatures.keys, MidiKey{e.tick, sharps},
          [](const MidiKey& a, const MidiKey& b) { return a.sharps == b.sharps; });
    }
  }
  return signatures;
}

std::uint64_t BarAt(const std::vector<MidiMeter>& meters, std::uint64_t tick,
                    std::uint64_t ticks_per_quarter) {
  std::uint64_t bar = 1;
  for (std::size_t i = 0; i < meters.size() && meters[i].tick <= tick; ++i) {
    const std::uint64_t bar_ticks = std::max<std::uint64_t>(
        ticks_per_quarter * 4 * static_cast<std::uint64_t>(meters[i].beats) /
            static_cast<std::uint64_t>(meters[i].beat_value),
        1);
    const bool last = i + 1 == meters.size() || meters[i + 1].tick > tick;
    const std::uint64_t until = last ? tick : meters[i + 1].tick;
    const std::uint64_t span = until - meters[i].tick;
    // A meter ends its last bar short where the next starts.
    bar += last ? span / bar_ticks : (span + bar_ticks - 1) / bar_ticks;
  }
  return bar;
}

}  // namespace kv1tool
