#include "midi_export.h"

#include <smf.h>

#include <cstring>
#include <memory>
#include <optional>

#include "midi_beat.h"
#include "player_session.h"
#include "smf_bytes.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr int kNoteOn = 0x90;
constexpr int kNoteOff = 0x80;
constexpr int kVelocity = 0x40;

struct SmfDeleter {
  void operator()(smf_t* smf) const { smf_delete(smf); }
};

void AddTempo(smf_track_t* track, std::uint32_t us_per_quarter) {
  std::uint8_t bytes[] = {0xFF,
                          0x51,
                          0x03,
                          static_cast<std::uint8_t>(us_per_quarter >> 16),
                          static_cast<std::uint8_t>(us_per_quarter >> 8),
                          static_cast<std::uint8_t>(us_per_quarter)};
  smf_track_add_event_pulses(track, smf_event_new_from_pointer(bytes, sizeof bytes), 0);
}

}  // namespace

void WriteMidiFile(const std::filesystem::path& path, const SongTiming& timing) {
  const MidiBeat beat = BeatOfTempo(timing.tempo);
  std::unique_ptr<smf_t, SmfDeleter> smf(smf_new());
  if (!smf || smf_set_ppqn(smf.get(), beat.pulses_per_quarter) != 0) {
    throw ConvertError(path.string() + ": cannot make a MIDI file");
  }
  smf_track_t* track = smf_track_new();
  smf_add_track(smf.get(), track);
  AddTempo(track, beat.us_per_quarter);
  for (const PlayedNote& n : timing.notes) {
    smf_track_add_event_pulses(track, smf_event_new_from_bytes(kNoteOn, n.key, kVelocity),
                               static_cast<int>(PulsesAt(n.on)));
    smf_track_add_event_pulses(track, smf_event_new_from_bytes(kNoteOff, n.key, 0),
                               static_cast<int>(PulsesAt(n.off)));
  }
  int error = 0;
  const auto bytes = smf_track_add_eot_pulses(track, static_cast<int>(PulsesAt(timing.length))) != 0
                         ? std::nullopt
                         : SavedSmfBytes(smf.get(), error);
  if (!bytes && error != 0) throw CannotWrite(path, std::strerror(error));
  if (!bytes) throw ConvertError(path.string() + ": cannot write the MIDI file");
  WriteWholeFile(path, *bytes);
}

}  // namespace kv1tool
