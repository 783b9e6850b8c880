#pragma once
// The MIDI messages into a Standard MIDI File (format 0, one track), each at
// its time rounded from the absolute emulated time: channel messages and
// system exclusive; real-time and system common bytes have no place there.

#include <filesystem>
#include <memory>

#include "host/midi/midi_output.h"
#include "host/write_failures.h"

namespace host {

// Tempo 500,000 us a quarter note (the file default, 120 beats a minute)
// over 5,000 ticks a quarter note: a tick is 0.1 ms, so a time is off by
// 0.05 ms at most.
inline constexpr std::uint32_t kSmfTempoUsPerQuarter = 500000;
inline constexpr std::uint16_t kSmfTicksPerQuarter = 5000;

// The file tick nearest to emulated time t (0 is the machine's start).
constexpr std::uint64_t SmfTickAt(pc::Cycles t) {
  constexpr std::uint64_t kTicksPerSecond =
      std::uint64_t{kSmfTicksPerQuarter} * 1000000 / kSmfTempoUsPerQuarter;
  return (t * kTicksPerSecond + pc::kPitInputHz / 2) / pc::kPitInputHz;
}

// Creates the file at once; throws std::runtime_error with one line naming
// it when it cannot be written. A write that fails later is reported to
// failures when the file is closed.
std::unique_ptr<MidiOutput> OpenSmfFile(const std::filesystem::path& path, WriteFailures& failures);

}  // namespace host
