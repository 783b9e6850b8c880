#include "midi_export.h"

#include "host/midi/smf_writer.h"
#include "midi_beat.h"
#include "player_session.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kVelocity = 0x40;

}  // namespace

void WriteMidiFile(const std::filesystem::path& path, const SongTiming& timing) {
  const MidiBeat beat = BeatOfTempo(timing.tempo);
  host::SmfFile file;
  file.format = 0;
  file.division =
      host::SmfDivision::TicksPerQuarter(static_cast<std::uint16_t>(beat.pulses_per_quarter));
  host::SmfTrack& track = file.tracks.emplace_back();
  track.events.push_back(host::SmfTempoEvent(0, beat.us_per_quarter));
  // The notes follow one another: each starts where the one before ended or later.
  for (const PlayedNote& n : timing.notes) {
    const auto key = static_cast<std::uint8_t>(n.key);
    track.events.push_back(host::SmfChannelEvent(PulsesAt(n.on), kNoteOn, key, kVelocity));
    track.events.push_back(host::SmfChannelEvent(PulsesAt(n.off), kNoteOff, key, 0));
  }
  track.end_tick = PulsesAt(timing.length);
  if (track.end_tick < track.events.back().tick) {
    throw ConvertError(path.string() + ": cannot write the MIDI file");
  }
  WriteWholeFile(path, host::EncodeSmf(file));
}

}  // namespace kv1tool
