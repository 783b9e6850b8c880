/*
 * Parses the bytes of a Standard MIDI File into its format, division and tracks, and refuses
 * malformed input with the offset of the fault. The header is checked first, then the chunks are
 * walked in turn and each track chunk is handed to a reader of its own, which moves one position
 * through delta times and events. A track cut by the end of the file keeps its whole events, while
 * an event that overruns a complete chunk is refused.
 */
#include "host/midi/smf_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "peripherals/midi/midi_parser.h"

namespace host {
namespace {

constexpr std::size_t kChunkHeadBytes = 8;
constexpr std::size_t kHeaderDataBytes = 6;
constexpr int kMaxVarLenBytes = 4;
constexpr int kMaxFormat = 2;

std::string Hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Reads count bytes, highest first: 00 00 01 E0 gives 480. The caller has checked that they exist,
// and count is at most 4 so that the value fits.
std::uint32_t Big(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::string ChannelMessageName(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
      return "a note off";
    case 0x90:
      return "a note on";
    case 0xA0:
      return "a key pressure";
    case 0xB0:
      return "a control change";
    case 0xC0:
      return "a program change";
    case 0xD0:
      return "a channel pressure";
    default:
      return "a pitch bend";
  }
}

// The events of one track chunk, the bytes from begin to end.
class TrackReader {
 public:
  TrackReader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end,
              std::uint64_t bytes_missing)
      : bytes_(bytes), at_(begin), end_(end), bytes_missing_(bytes_missing) {}

  // Delta times add up to absolute ticks. The loop stops at an end-of-track event, at the end of
  // the chunk or where the file cuts an event short; in the last two cases ended stays false.
  SmfTrack read() {
    SmfTrack track;
    track.ended = false;
    track.bytes_missing = bytes_missing_;
    std::uint64_t tick = 0;
    try {
      while (at_ < end_) {
        const std::size_t start = at_;
        tick += var_len(start, "a delta time");
        // A delta time must be followed by an event; this also ensures that read_event has a byte
        // to read.
        if (at_ == end_) past_end(start, "an event");
        if (read_event(tick, track)) {
          track.ended = true;
          break;
        }
      }
    } catch (const CutShort&) {
      // The file ends inside the event: the whole events before it stay.
    }
    // Without an end-of-track event the track ends at its last whole event, and the delta time of
    // a cut event does not count.
    track.end_tick = std::max(track.end_tick, track.events.empty() ? 0 : track.events.back().tick);
    return track;
  }

 private:
  // Thrown where a chunk that runs past the end of the file is cut.
  struct CutShort {};

  // The same overrun has two meanings: with bytes missing from the file it quietly ends the track,
  // otherwise the chunk's own length is wrong for its events and the file is refused.
  [[noreturn]] void past_end(std::size_t at, const std::string& what) const {
    if (bytes_missing_ > 0) throw CutShort{};
    throw SmfRefusal(at, what + " runs past the end of its track");
  }

  // lead and what name the number, joined only to refuse it: it is read for
  // every event.
  std::uint32_t var_len(std::size_t start, const char* what, const char* lead = "") {
    std::uint32_t value = 0;
    for (int i = 0; i < kMaxVarLenBytes; ++i) {
      if (at_ == end_) past_end(start, std::string(lead) + what);
      const std::uint8_t b = bytes_[at_++];
      value = value << 7 | (b & 0x7F);
      if ((b & 0x80) == 0) return value;
    }
    std::string why(lead);
    why += what;
    why += " of more than four bytes";
    throw SmfRefusal(start, why);
  }

  std::size_t left() const { return end_ - at_; }

  // Reads the event at at_; true for the end of the track.
  bool read_event(std::uint64_t tick, SmfTrack& track) {
    const std::size_t start = at_;
    SmfEvent e;
    e.tick = tick;
    const std::uint8_t first = bytes_[at_];
    // A byte below 0x80 is already the first data byte of a message that repeats the last channel
    // status, so at_ stays on it. Zero means no status yet, as no status byte is 0.
    if (first < 0x80) {
      if (running_status_ == 0) {
        throw SmfRefusal(start, "a data byte (" + Hex(first) + ") with no status byte before it");
      }
      e.status = running_status_;
    } else {
      e.status = first;
      ++at_;
    }
    if (e.is_channel()) {
      const std::size_t data_bytes = peripherals::MidiDataBytes(e.status);
      // The length is checked before the loop reads the data bytes.
      if (left() < data_bytes) past_end(start, ChannelMessageName(e.status));
      for (std::size_t k = 0; k < data_bytes; ++k) {
        const std::uint8_t d = bytes_[at_ + k];
        if (d >= 0x80) {
          throw SmfRefusal(at_ + k, Hex(d) + " inside " + ChannelMessageName(e.status) +
                                        ", where a data byte belongs");
        }
      }
      e.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                    bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + data_bytes));
      at_ += data_bytes;
      // Kept with its channel, for a following event that omits its status byte.
      running_status_ = e.status;
      track.events.push_back(std::move(e));
      return false;
    }
    const char* what = nullptr;
    if (e.status == kSmfMeta) {
      if (at_ == end_) past_end(start, "a meta event");
      e.type = bytes_[at_];
      if (e.type >= 0x80) {
        throw SmfRefusal(at_, "a meta event of type " + Hex(e.type) + ", not below 0x80");
      }
      ++at_;
      what = "a meta event";
    } else if (e.status == kSmfSysEx || e.status == kSmfEscape) {
      what = "a system exclusive event";
    } else {
      throw SmfRefusal(start, Hex(e.status) + " begins no event a MIDI file holds");
    }
    // Refusals of the length point at its first byte, not at the event's.
    const std::size_t length_at = at_;
    const std::uint32_t length = var_len(length_at, what, "the length of ");
    // Checked before the data is copied or skipped, so at_ never passes end_.
    if (left() < length) {
      std::string why(what);
      why += " of ";
      why += std::to_string(length);
      why += " bytes";
      past_end(start, why);
    }
    // The end of the track goes into end_tick, not into the list. Bytes left in the chunk after it
    // are not read.
    if (e.is_meta(kSmfMetaEndOfTrack)) {
      at_ += length;
      track.end_tick = tick;
      return true;
    }
    // The status and the length are left out of data, so a system exclusive message starts with
    // the byte after 0xF0.
    e.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                  bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + length));
    at_ += length;
    track.events.push_back(std::move(e));
    return false;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
  std::size_t end_;
  std::uint64_t bytes_missing_;
  // Meta and system exclusive events leave it as it was, as other readers
  // do: files rely on it.
  std::uint8_t running_status_ = 0;
};

// The caller has checked that both bytes exist. As an example, E7 28 is -25 and 40: 25 frames a
// second of 40 ticks each, or 1,000 ticks a second.
SmfDivision ReadDivision(std::span<const std::uint8_t> bytes, std::size_t at) {
  const SmfDivision d{static_cast<std::uint16_t>(Big(bytes, at, 2))};
  switch (d.fault()) {
    case SmfDivision::Fault::kNone:
      break;
    case SmfDivision::Fault::kNoTicks:
      throw SmfRefusal(at, "a division of 0 ticks a quarter note");
    case SmfDivision::Fault::kFrameRate:
      throw SmfRefusal(at, "SMPTE time of " + std::to_string(d.frames_per_second()) +
                               " frames a second, not 24, 25, 29 or 30");
    case SmfDivision::Fault::kNoFrameTicks:
      // The ticks a frame are the low byte, hence the offset one further on.
      throw SmfRefusal(at + 1, "SMPTE time of 0 ticks a frame");
  }
  return d;
}

}  // namespace

// The message carries the offset in front, while why_ keeps the bare reason.
SmfRefusal::SmfRefusal(std::size_t offset, const std::string& why, bool not_smf)
    : std::runtime_error("byte " + std::to_string(offset) + ": " + why),
      offset_(offset),
      why_(why),
      not_smf_(not_smf) {}

SmfFile ReadSmf(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  // The size is tested first, so the comparison never reads past a short input. This is the one
  // refusal marked as not being a MIDI file at all.
  if (size < 4 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    throw SmfRefusal(0, "not a Standard MIDI File: it does not begin with MThd", true);
  }
  if (size < kChunkHeadBytes) throw SmfRefusal(4, "the file ends inside its header's length");
  const std::uint32_t header_bytes = Big(bytes, 4, 4);
  if (header_bytes < kHeaderDataBytes) {
    throw SmfRefusal(
        4, "a header of " + std::to_string(header_bytes) + " bytes, fewer than the 6 it holds");
  }
  // The subtraction cannot wrap, as the size is known to be at least 8. Together with the minimum
  // of 6 header bytes this makes offsets 8 to 13 readable below.
  if (size - kChunkHeadBytes < header_bytes) {
    throw SmfRefusal(
        4, "a header of " + std::to_string(header_bytes) + " bytes runs past the end of the file");
  }
  SmfFile file;
  file.format = static_cast<int>(Big(bytes, 8, 2));
  if (file.format > kMaxFormat) {
    throw SmfRefusal(8, "format " + std::to_string(file.format) + ", none of 0, 1 and 2");
  }
  const std::uint32_t track_count = Big(bytes, 10, 2);
  file.division = ReadDivision(bytes, 12);

  // The tracks the header counts, among chunks of other types; bytes after
  // them, or too few for a chunk's head, are not the file's.
  std::size_t at = kChunkHeadBytes + header_bytes;
  // A file with fewer tracks than its header counts is accepted with those found. A header longer
  // than 6 bytes has its extra bytes skipped.
  while (file.tracks.size() < track_count && size - at >= kChunkHeadBytes) {
    const bool is_track = std::memcmp(bytes.data() + at, "MTrk", 4) == 0;
    // Summed in 64 bits, so that a huge chunk length cannot wrap round to a small end.
    const std::uint64_t chunk_end = std::uint64_t{at} + kChunkHeadBytes + Big(bytes, at + 4, 4);
    // A chunk that claims 100 bytes where 60 remain ends at the file's end, and its reader is told
    // that 40 are missing.
    const std::size_t end = chunk_end > size ? size : static_cast<std::size_t>(chunk_end);
    if (is_track) {
      file.tracks.push_back(TrackReader(bytes, at + kChunkHeadBytes, end, chunk_end - end).read());
    }
    // Steps over the whole chunk, whatever its type and wherever its reader stopped. As end is at
    // most size, size - at stays valid, and each pass moves on by at least the chunk's head.
    at = end;
  }
  return file;
}

}  // namespace host
