/*
 * Turns an SmfFile into bytes, checking as it goes. EncodeSmf tests the file's own fields, then
 * takes the tracks in turn: an event passes CheckEvent before it is appended, and its absolute
 * tick becomes a delta from the event before. The Put functions append to the caller's buffer and
 * check nothing, so a caller that streams with them has to keep the rules itself. A track's length
 * is known only after its last byte, so its head goes out with length 0 and is patched.
 */
#include "host/midi/smf_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "peripherals/midi/midi_parser.h"

namespace host {
namespace {

constexpr std::uint32_t kHeaderDataBytes = 6;

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument("no Standard MIDI File holds " + what);
}

void CheckDivision(SmfDivision d) {
  switch (d.fault()) {
    case SmfDivision::Fault::kNone:
      return;
    case SmfDivision::Fault::kNoTicks:
      Check(false, "a division of 0 ticks a quarter note");
      return;
    case SmfDivision::Fault::kFrameRate:
      Check(false, "SMPTE time of " + std::to_string(d.frames_per_second()) + " frames a second");
      return;
    case SmfDivision::Fault::kNoFrameTicks:
      Check(false, "SMPTE time of 0 ticks a frame");
      return;
  }
}

void CheckEvent(const SmfEvent& e) {
  if (e.is_channel()) {
    Check(e.data.size() == peripherals::MidiDataBytes(e.status),
          "a channel message of " + std::to_string(e.data.size()) + " data bytes");
    for (const std::uint8_t d : e.data) Check(d < 0x80, "a data byte of 0x80 or more");
    return;
  }
  Check(e.is_sysex() || e.status == kSmfMeta, "an event of status " + std::to_string(e.status));
  Check(e.status != kSmfMeta || e.type < 0x80, "a meta event type of 0x80 or more");
  // EncodeSmf closes each track itself; one here would end the track early.
  Check(!e.is_meta(kSmfMetaEndOfTrack), "an end of track among the events");
  // The length goes out as a variable-length quantity, under the same four-byte limit as a delta.
  Check(e.data.size() <= kSmfMaxDelta, "an event of 256 MiB or more");
}

}  // namespace

// Most significant byte first: 480 in two bytes gives 0x01 0xE0. Higher bits are dropped.
void PutSmfBig(SmfBytes& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Seven bits a group, taken lowest first and sent in reverse, with the top bit set on all but the
// last: 200 splits into 0x48 and 0x01 and goes out as 0x81 0x48. Five groups hold any 32-bit
// value, and 0 still gives one byte.
void PutSmfVarLen(SmfBytes& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

void PutSmfHeader(SmfBytes& out, int format, std::uint16_t tracks, SmfDivision division) {
  out.insert(out.end(), {'M', 'T', 'h', 'd'});
  PutSmfBig(out, kHeaderDataBytes, 4);
  PutSmfBig(out, static_cast<std::uint32_t>(format), 2);
  PutSmfBig(out, tracks, 2);
  PutSmfBig(out, division.raw, 2);
}

void PutSmfTrackHead(SmfBytes& out, std::uint32_t length) {
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  PutSmfBig(out, length, 4);
}

void PutSmfDelta(SmfBytes& out, std::uint64_t ticks) {
  // 0x10000000 ticks become a full delta, an empty text event and a delta of 1.
  while (ticks > kSmfMaxDelta) {
    PutSmfVarLen(out, kSmfMaxDelta);
    out.insert(out.end(), {kSmfMeta, kSmfMetaText, 0x00});
    ticks -= kSmfMaxDelta;
  }
  PutSmfVarLen(out, static_cast<std::uint32_t>(ticks));
}

void PutSmfEvent(SmfBytes& out, const SmfEvent& event) {
  out.push_back(event.status);
  if (event.is_channel()) {
    out.insert(out.end(), event.data.begin(), event.data.end());
    return;
  }
  if (event.status == kSmfMeta) out.push_back(event.type);
  PutSmfVarLen(out, static_cast<std::uint32_t>(event.data.size()));
  out.insert(out.end(), event.data.begin(), event.data.end());
}

void PutSmfEndOfTrack(SmfBytes& out) {
  out.insert(out.end(), {kSmfMeta, kSmfMetaEndOfTrack, 0x00});
}

SmfBytes EncodeSmf(const SmfFile& file) {
  Check(file.format >= 0 && file.format <= 2, "format " + std::to_string(file.format));
  Check(file.format != 0 || file.tracks.size() == 1,
        "format 0 with " + std::to_string(file.tracks.size()) + " tracks");
  Check(file.tracks.size() <= std::numeric_limits<std::uint16_t>::max(), "so many tracks");
  CheckDivision(file.division);
  SmfBytes out;
  PutSmfHeader(out, file.format, static_cast<std::uint16_t>(file.tracks.size()), file.division);
  for (const SmfTrack& track : file.tracks) {
    const std::size_t head = out.size();
    PutSmfTrackHead(out, 0);
    std::uint64_t tick = 0;
    for (const SmfEvent& e : track.events) {
      CheckEvent(e);
      // Ticks are unsigned: a step back would wrap to a huge delta.
      Check(e.tick >= tick, "an event before the one it follows");
      PutSmfDelta(out, e.tick - tick);
      PutSmfEvent(out, e);
      tick = e.tick;
    }
    // An end_tick before the last event closes the track right at that event.
    PutSmfDelta(out, track.end_tick > tick ? track.end_tick - tick : 0);
    PutSmfEndOfTrack(out);
    // The 8 bytes of "MTrk" and the length field are not counted; the field starts 4 bytes after
    // head.
    const std::size_t length = out.size() - head - 8;
    Check(length <= std::numeric_limits<std::uint32_t>::max(), "a track of 4 GiB or more");
    SmfBytes length_bytes;
    PutSmfBig(length_bytes, static_cast<std::uint32_t>(length), 4);
    std::copy(length_bytes.begin(), length_bytes.end(), out.begin() + static_cast<long>(head + 4));
  }
  return out;
}

}  // namespace host
