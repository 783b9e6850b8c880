#pragma once
// A Standard MIDI File's bytes: the header chunk, then a track chunk for
// each track, every event with its status byte (no running status) and
// each track closed by an end-of-track event. The pieces are here for a
// writer that streams a track as it goes.

#include <cstdint>

#include "host/midi/smf_file.h"

namespace host {

// The largest delta time a variable-length quantity of four bytes holds.
inline constexpr std::uint32_t kSmfMaxDelta = 0x0FFFFFFF;
// Where the first track chunk's length stands: after "MThd", 6, format,
// tracks, division and "MTrk".
inline constexpr std::size_t kSmfFirstTrackLengthOffset = 18;

// The whole file. Throws std::invalid_argument for what no file holds:
// format 0 with other than one track, a division of 0, events out of the
// order of their ticks, an event no track holds (a channel message with the
// wrong number of data bytes or one of 0x80 or more, an end-of-track among
// the events, a meta type of 0x80 or more), an event of 256 MiB or more.
SmfBytes EncodeSmf(const SmfFile& file);

// The pieces, for events that are as the file holds them.
void PutSmfBig(SmfBytes& out, std::uint32_t value, int bytes);
void PutSmfVarLen(SmfBytes& out, std::uint32_t value);  // up to kSmfMaxDelta
// The header chunk.
void PutSmfHeader(SmfBytes& out, int format, std::uint16_t tracks, SmfDivision division);
// The head of a track chunk of length bytes.
void PutSmfTrackHead(SmfBytes& out, std::uint32_t length);
// A delta time; one too long for four bytes is bridged with empty text events.
void PutSmfDelta(SmfBytes& out, std::uint64_t ticks);
// An event after its delta time: its status and data bytes, or its 0xF0,
// 0xF7 or 0xFF and type, length and data.
void PutSmfEvent(SmfBytes& out, const SmfEvent& event);
void PutSmfEndOfTrack(SmfBytes& out);

}  // namespace host
