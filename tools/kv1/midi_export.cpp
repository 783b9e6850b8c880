#include "midi_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/midi/smf_writer.h"
#include "midi_beat.h"
#include "player_session.h"

namespace kv1tool {
namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kVelocity = 0x40;

// The bytes as the file, or false.
bool WriteBytes(const std::filesystem::path& path, const host::SmfBytes& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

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
  const host::SmfBytes bytes = host::EncodeSmf(file);
  if (!WriteBytes(path, bytes)) throw ConvertError(path.string() + ": cannot write the MIDI file");
}

}  // namespace kv1tool
