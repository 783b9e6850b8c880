#pragma once
// A Standard MIDI File as the project's reader gives it and its writer
// takes it: the format, the division and the tracks, each a list of events
// at absolute ticks. An event is a channel message with its status byte
// (running status resolved), a system exclusive event (0xF0, or 0xF7 for a
// packet or an escape) or a meta event; the end of a track is the track's
// end tick, not an event of the list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace host {

using SmfBytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kSmfSysEx = 0xF0;
inline constexpr std::uint8_t kSmfEscape = 0xF7;
inline constexpr std::uint8_t kSmfMeta = 0xFF;
inline constexpr std::uint8_t kSmfMetaText = 0x01;
inline constexpr std::uint8_t kSmfMetaTrackName = 0x03;
inline constexpr std::uint8_t kSmfMetaLyric = 0x05;
inline constexpr std::uint8_t kSmfMetaEndOfTrack = 0x2F;
inline constexpr std::uint8_t kSmfMetaTempo = 0x51;
inline constexpr std::uint8_t kSmfMetaTimeSignature = 0x58;
inline constexpr std::uint8_t kSmfMetaKeySignature = 0x59;
// The tempo of a file without a tempo event: 120 quarter notes a minute.
inline constexpr std::uint32_t kSmfDefaultUsPerQuarter = 500000;

struct SmfEvent {
  std::uint64_t tick = 0;   // from the start of the track
  std::uint8_t status = 0;  // 0x80 to 0xEF, kSmfSysEx, kSmfEscape or kSmfMeta
  std::uint8_t type = 0;    // of a meta event
  // A channel message's one or two data bytes; what follows the length of
  // a system exclusive or meta event (a system exclusive message's bytes
  // after 0xF0, its 0xF7 included).
  std::vector<std::uint8_t> data;

  bool is_channel() const { return status >= 0x80 && status < 0xF0; }
  bool is_meta(std::uint8_t meta_type) const { return status == kSmfMeta && type == meta_type; }
  bool is_sysex() const { return status == kSmfSysEx || status == kSmfEscape; }
  std::uint8_t channel() const { return status & 0x0F; }  // 0 to 15
  std::uint8_t kind() const { return status & 0xF0; }     // 0x80 note off ... 0xE0 pitch bend
  // A note on with a velocity; a note off, or a note on of velocity 0.
  bool is_note_on() const { return kind() == 0x90 && data.size() == 2 && data[1] > 0; }
  bool is_note_off() const {
    return data.size() == 2 && (kind() == 0x80 || (kind() == 0x90 && data[1] == 0));
  }
  bool operator==(const SmfEvent&) const = default;
};

SmfEvent SmfChannelEvent(std::uint64_t tick, std::uint8_t status, std::uint8_t data1,
                         std::uint8_t data2 = 0);
SmfEvent SmfMetaEvent(std::uint64_t tick, std::uint8_t type, std::vector<std::uint8_t> data);
SmfEvent SmfTempoEvent(std::uint64_t tick, std::uint32_t us_per_quarter);
// The microseconds a quarter note of a tempo event: its three bytes, when it
// has three and they are not all 0.
std::optional<std::uint32_t> SmfTempoOf(const SmfEvent& event);

struct SmfTrack {
  std::vector<SmfEvent> events;  // in order of their ticks, as the track has them
  // Where the track ends: at its end-of-track event, or its last event when
  // it has none; never before its last event.
  std::uint64_t end_tick = 0;
  // As read: whether an end-of-track event ended it, and how many bytes of
  // its chunk the file ends before (an event cut there is left out).
  bool ended = true;
  std::uint64_t bytes_missing = 0;
};

// The header's division: ticks a quarter note (1 to 0x7FFF), or with its top
// bit set SMPTE frames a second (as -24, -25, -29 or -30 in the high byte)
// and ticks a frame.
struct SmfDivision {
  std::uint16_t raw = 0;

  static SmfDivision TicksPerQuarter(std::uint16_t ticks) { return {ticks}; }
  bool in_frames() const { return (raw & 0x8000) != 0; }
  int ticks_per_quarter() const { return in_frames() ? 0 : raw; }
  // 24, 25, 29 (that is 29.97) or 30.
  int frames_per_second() const {
    return in_frames() ? -static_cast<int>(static_cast<std::int8_t>(raw >> 8)) : 0;
  }
  int ticks_per_frame() const { return in_frames() ? raw & 0xFF : 0; }
  // Why no file holds it, the first reason of these.
  enum class Fault { kNone, kNoTicks, kFrameRate, kNoFrameTicks };
  Fault fault() const {
    if (!in_frames()) return ticks_per_quarter() == 0 ? Fault::kNoTicks : Fault::kNone;
    const int fps = frames_per_second();
    if (fps != 24 && fps != 25 && fps != 29 && fps != 30) return Fault::kFrameRate;
    return ticks_per_frame() == 0 ? Fault::kNoFrameTicks : Fault::kNone;
  }
  bool operator==(const SmfDivision&) const = default;
};

struct SmfFile {
  int format = 0;  // 0 one track, 1 tracks played together, 2 separate patterns
  SmfDivision division;
  std::vector<SmfTrack> tracks;
};

// An event of a file among those of every track, as they sound: by tick,
// then by track, then in the order of its track.
struct SmfPlacedEvent {
  std::size_t track = 0;  // from 0
  const SmfEvent* event = nullptr;
};
std::vector<SmfPlacedEvent> SmfEventsInTimeOrder(const SmfFile& file);

// The seconds from the start to a tick, by the tempo events of every track
// (120 quarter notes a minute before the first) or by the SMPTE division.
class SmfClock {
 public:
  explicit SmfClock(const SmfFile& file);
  double seconds(std::uint64_t tick) const;
  // The end of the longest track.
  double length_seconds() const { return seconds(end_tick_); }
  // The tempo at tick 0: of a tempo event there, or the file default.
  std::uint32_t start_us_per_quarter() const { return start_us_per_quarter_; }

 private:
  struct Change {
    std::uint64_t tick = 0;
    double seconds = 0;
    double seconds_per_tick = 0;
  };
  std::vector<Change> changes_;  // from tick 0
  std::uint64_t end_tick_ = 0;
  std::uint32_t start_us_per_quarter_ = kSmfDefaultUsPerQuarter;
};

}  // namespace host
