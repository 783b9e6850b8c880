// Standard MIDI Files written by the project's writer and read by its
// reader: the bytes the writer makes, files read back as they were written,
// malformed files refused at the byte where they go wrong, the sloppiness
// of real files taken, and the files that made libsmf abort or read past
// its buffer.
#include "host/midi/smf_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/midi/smf_reader.h"
#include "host/midi/smf_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using host::SmfEvent;
using host::SmfFile;
using host::SmfRefusal;

// The header chunk: 6 bytes of format, track count and division.
Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division = 96) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  for (const std::uint16_t v : {format, tracks, division}) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

// A chunk holding body, of the length given or the body's own.
Bytes Chunk(const char* id, const Bytes& body, std::optional<std::uint32_t> length = {}) {
  const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(body.size()));
  Bytes out(id, id + 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}
Bytes Track(const Bytes& body, std::optional<std::uint32_t> length = {}) {
  return Chunk("MTrk", body, length);
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

SmfEvent Channel(std::uint64_t tick, std::uint8_t status, std::uint8_t a, std::uint8_t b = 0) {
  return host::SmfChannelEvent(tick, status, a, b);
}
SmfEvent SysEx(std::uint64_t tick, std::uint8_t status, Bytes data) {
  SmfEvent e;
  e.tick = tick;
  e.status = status;
  e.data = std::move(data);
  return e;
}

std::string Refusal(const Bytes& bytes) {
  try {
    host::ReadSmf(bytes);
  } catch (const SmfRefusal& refusal) {
    return refusal.what();
  }
  return "read";
}

TEST(SmfWriter, WritesTheBytesOfTheStandardWithStatusOnEveryEvent) {
  SmfFile file;
  file.format = 0;
  file.division = host::SmfDivision::TicksPerQuarter(480);
  host::SmfTrack& track = file.tracks.emplace_back();
  track.events = {host::SmfTempoEvent(0, 500000),
                  Channel(0, 0x90, 60, 64),
                  Channel(0x7F, 0x80, 60, 0),
                  Channel(0x7F, 0x90, 62, 64),
                  Channel(0x7F + 0x80, 0x90, 62, 0),
                  Channel(0x7F + 0x80, 0xC3, 5),
                  SysEx(0x7F + 0x80, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})};
  track.end_tick = 0x7F + 0x80 + 0x4000;
  // Format 0, one track, 480 ticks a quarter note.
  const Bytes head = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0};
  const Bytes track_head = {'M', 'T', 'r', 'k', 0, 0, 0, 41};
  const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
  // A delta of 127 takes one byte, of 128 two; every event has its status.
  const Bytes notes = {0x00, 0x90, 60, 64,   0x7F, 0x80, 60, 0, 0x00,
                       0x90, 62,   64, 0x81, 0x00, 0x90, 62, 0};
  const Bytes program = {0x00, 0xC3, 5};
  // The length, then the bytes after 0xF0.
  const Bytes sysex = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  // A delta of 0x4000 takes three bytes.
  const Bytes end = {0x81, 0x80, 0x00, 0xFF, 0x2F, 0x00};
  const Bytes want = head + track_head + tempo + notes + program + sysex + end;
  EXPECT_EQ(host::EncodeSmf(file), want);
}

TEST(SmfWriter, WritesVariableLengthQuantitiesAsTheStandardShowsThem) {
  const struct {
    std::uint32_t value;
    Bytes bytes;
  } rows[] = {
      {0x00, {0x00}},
      {0x40, {0x40}},
      {0x7F, {0x7F}},
      {0x80, {0x81, 0x00}},
      {0x2000, {0xC0, 0x00}},
      {0x3FFF, {0xFF, 0x7F}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x100000, {0xC0, 0x80, 0x00}},
      {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x8000000, {0xC0, 0x80, 0x80, 0x00}},
      {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const auto& row : rows) {
    Bytes out;
    host::PutSmfVarLen(out, row.value);
    EXPECT_EQ(out, row.bytes) << row.value;
  }
  // Longer than four bytes hold: bridged with empty text events.
  Bytes out;
  host::PutSmfDelta(out, std::uint64_t{host::kSmfMaxDelta} * 2 + 5);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF,
                        0x01, 0x00, 0x05}));
}

TEST(SmfWriter, RefusesWhatNoFileHolds) {
  const auto base = [] {
    SmfFile f;
    f.division = host::SmfDivision::TicksPerQuarter(96);
    f.tracks.emplace_back().events = {Channel(0, 0x90, 60, 64), Channel(10, 0x80, 60, 0)};
    return f;
  };
  EXPECT_NO_THROW(host::EncodeSmf(base()));
  std::vector<SmfFile> bad(8, base());
  bad[0].tracks.emplace_back();  // format 0 of two tracks
  bad[1].division = {};
  bad[2].tracks[0].events[1].tick = 5;  // before the event it follows
  bad[2].tracks[0].events[0].tick = 6;
  bad[3].tracks[0].events[0].data.pop_back();  // a note on of one data byte
  bad[4].tracks[0].events[0].data[0] = 0x80;
  bad[5].tracks[0].events.push_back(host::SmfMetaEvent(20, host::kSmfMetaEndOfTrack, {}));
  bad[6].tracks[0].events.push_back(host::SmfMetaEvent(20, 0x80, {}));
  bad[7].format = 3;
  for (std::size_t i = 0; i < bad.size(); ++i) {
    EXPECT_THROW(host::EncodeSmf(bad[i]), std::invalid_argument) << i;
  }
}

TEST(SmfReader, ReadsBackWhatTheWriterWrote) {
  SmfFile file;
  file.format = 1;
  file.division = host::SmfDivision::TicksPerQuarter(0x7FFF);
  file.tracks.resize(3);
  file.tracks[0].events = {
      host::SmfTempoEvent(0, 500000),
      host::SmfMetaEvent(0, host::kSmfMetaTimeSignature, {3, 2, 24, 8}),
      host::SmfMetaEvent(0, host::kSmfMetaKeySignature, {0xFD, 1}),
      host::SmfMetaEvent(0, 0x03, Bytes{'T', 'u', 'n', 'e'}),
      host::SmfTempoEvent(1000, 0xFFFFFF),
  };
  file.tracks[0].end_tick = 5000;  // past its last event
  Bytes long_text(300, 'x');       // a length of two bytes
  file.tracks[1].events = {
      Channel(0, 0x90, 0, 127),
      Channel(0, 0x91, 127, 1),
      Channel(10, 0x82, 60, 0),
      Channel(10, 0xA3, 60, 33),
      Channel(200, 0xB4, 7, 100),
      Channel(200, 0xC5, 19),
      Channel(16384, 0xD6, 90),
      Channel(16384, 0xEF, 0, 64),
      Channel(0x0FFFFFF, 0x9F, 1, 0),
      SysEx(0x0FFFFFF, 0xF0, {0x43, 0x12, 0x00}),        // a first packet
      SysEx(0x1000000, 0xF7, {0x43, 0x12, 0x00, 0xF7}),  // the rest
      SysEx(0x1000000, 0xF7, {0xF3, 0x01}),              // an escape
      host::SmfMetaEvent(0x1000001, 0x05, long_text),
      host::SmfMetaEvent(0x1000001, 0x7F, {}),
  };
  file.tracks[1].end_tick = 0x1000001;
  // The third track is empty.
  const SmfFile read = host::ReadSmf(host::EncodeSmf(file));
  EXPECT_EQ(read.format, 1);
  EXPECT_EQ(read.division, file.division);
  ASSERT_EQ(read.tracks.size(), 3u);
  for (std::size_t t = 0; t < 3; ++t) {
    EXPECT_EQ(read.tracks[t].events, file.tracks[t].events) << t;
    EXPECT_EQ(read.tracks[t].end_tick, file.tracks[t].end_tick) << t;
    EXPECT_TRUE(read.tracks[t].ended) << t;
    EXPECT_EQ(read.tracks[t].bytes_missing, 0u) << t;
  }

  // And in SMPTE time.
  SmfFile frames;
  frames.division = {static_cast<std::uint16_t>(0xE7 << 8 | 40)};  // 25 frames, 40 ticks
  frames.tracks.emplace_back().events = {Channel(25, 0x90, 60, 1)};
  frames.tracks[0].end_tick = 25;
  const SmfFile frames_read = host::ReadSmf(host::EncodeSmf(frames));
  EXPECT_TRUE(frames_read.division.in_frames());
  EXPECT_EQ(frames_read.division.frames_per_second(), 25);
  EXPECT_EQ(frames_read.division.ticks_per_frame(), 40);
  EXPECT_EQ(frames_read.tracks[0].events, frames.tracks[0].events);
  EXPECT_DOUBLE_EQ(host::SmfClock(frames_read).seconds(25), 0.025);
}

TEST(SmfReader, TimesTheEventsOfEveryTrackByTheTempoChanges) {
  SmfFile file;
  file.format = 1;
  file.division = host::SmfDivision::TicksPerQuarter(100);
  file.tracks.resize(2);
  file.tracks[0].events = {host::SmfTempoEvent(0, 250000), host::SmfTempoEvent(0, 500000),
                           host::SmfTempoEvent(200, 1000000)};
  file.tracks[1].events = {Channel(0, 0x90, 60, 1), Channel(200, 0x90, 62, 1),
                           Channel(300, 0x90, 64, 1)};
  file.tracks[1].end_tick = 400;
  const host::SmfClock clock(file);
  EXPECT_EQ(clock.start_us_per_quarter(), 500000u);  // the last at tick 0
  EXPECT_DOUBLE_EQ(clock.seconds(0), 0.0);
  EXPECT_DOUBLE_EQ(clock.seconds(100), 0.5);
  EXPECT_DOUBLE_EQ(clock.seconds(200), 1.0);
  EXPECT_DOUBLE_EQ(clock.seconds(300), 2.0);
  EXPECT_DOUBLE_EQ(clock.length_seconds(), 3.0);
  // In time order: at one tick the first track first.
  const auto order = host::SmfEventsInTimeOrder(file);
  ASSERT_EQ(order.size(), 6u);
  const std::size_t want_track[] = {0, 0, 1, 0, 1, 1};
  const std::uint64_t want_tick[] = {0, 0, 0, 200, 200, 300};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(order[i].track, want_track[i]) << i;
    EXPECT_EQ(order[i].event->tick, want_tick[i]) << i;
  }
  // No tempo: 120 quarter notes a minute.
  file.tracks[0].events.clear();
  EXPECT_DOUBLE_EQ(host::SmfClock(file).seconds(100), 0.5);
  EXPECT_EQ(host::SmfClock(file).start_us_per_quarter(), host::kSmfDefaultUsPerQuarter);
}

// Track data starts at byte 22 in a file of one track.
TEST(SmfReader, RefusesAMalformedFileWithTheByteWhereItGoesWrong) {
  const Bytes one = Header(0, 1);
  const struct {
    const char* name;
    Bytes bytes;
    const char* refusal;
  } rows[] = {
      {"empty", {}, "byte 0: not a Standard MIDI File: it does not begin with MThd"},
      {"text",
       {'R', 'I', 'F', 'F', 0, 0},
       "byte 0: not a Standard MIDI File: it does not begin with MThd"},
      {"only MThd", {'M', 'T', 'h', 'd', 0, 0}, "byte 4: the file ends inside its header's length"},
      {"short header",
       {'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0x60},
       "byte 4: a header of 5 bytes, fewer than the 6 it holds"},
      {"header past the end",
       {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1},
       "byte 4: a header of 6 bytes runs past the end of the file"},
      {"huge header",
       {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 96},
       "byte 4: a header of 4294967295 bytes runs past the end of the file"},
      {"format 3", Header(3, 1) + Track({0, 0xFF, 0x2F, 0}),
       "byte 8: format 3, none of 0, 1 and 2"},
      {"division 0", Header(0, 1, 0) + Track({0, 0xFF, 0x2F, 0}),
       "byte 12: a division of 0 ticks a quarter note"},
      {"23 frames", Header(0, 1, 0xE9 << 8 | 40) + Track({0, 0xFF, 0x2F, 0}),
       "byte 12: SMPTE time of 23 frames a second, not 24, 25, 29 or 30"},
      {"0 ticks a frame", Header(0, 1, 0xE7 << 8) + Track({0, 0xFF, 0x2F, 0}),
       "byte 13: SMPTE time of 0 ticks a frame"},
      {"delta cut", one + Track({0x81}), "byte 22: a delta time runs past the end of its track"},
      {"delta of five bytes", one + Track({0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 64}),
       "byte 22: a delta time of more than four bytes"},
      {"delta without its event", one + Track({0, 0x90, 60, 64, 0}),
       "byte 26: an event runs past the end of its track"},
      {"no status", one + Track({0, 60, 64, 0, 0xFF, 0x2F, 0}),
       "byte 23: a data byte (0x3C) with no status byte before it"},
      {"note on cut", one + Track({0, 0x90, 60}),
       "byte 23: a note on runs past the end of its track"},
      {"program change cut", one + Track({0, 0xC0}),
       "byte 23: a program change runs past the end of its track"},
      {"status inside a note on", one + Track({0, 0x90, 60, 0x90, 64, 0, 0xFF, 0x2F, 0}),
       "byte 25: 0x90 inside a note on, where a data byte belongs"},
      {"system common", one + Track({0, 0xF2, 0, 0, 0, 0xFF, 0x2F, 0}),
       "byte 23: 0xF2 begins no event a MIDI file holds"},
      {"real time", one + Track({0, 0xF8, 0, 0xFF, 0x2F, 0}),
       "byte 23: 0xF8 begins no event a MIDI file holds"},
      {"meta without its type", one + Track({0, 0xFF}),
       "byte 23: a meta event runs past the end of its track"},
      {"meta type 0x80", one + Track({0, 0xFF, 0x80, 0}),
       "byte 24: a meta event of type 0x80, not below 0x80"},
      {"meta length cut", one + Track({0, 0xFF, 0x01, 0x81}),
       "byte 25: the length of a meta event runs past the end of its track"},
      {"meta length of five bytes", one + Track({0, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       "byte 25: the length of a meta event of more than four bytes"},
      {"meta past the end", one + Track({0, 0xFF, 0x01, 0x7F, 'a'}),
       "byte 23: a meta event of 127 bytes runs past the end of its track"},
      {"sysex of 256 MiB", one + Track({0, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7}),
       "byte 23: a system exclusive event of 268435455 bytes runs past the end of its track"},
      {"escape past the end", one + Track({0, 0xF7, 0x02, 0xF8}),
       "byte 23: a system exclusive event of 2 bytes runs past the end of its track"},
      // The 30-byte file below, its chunk a byte short of its last event.
      {"note off cut by its chunk", one + Track({0, 0x90, 60, 64, 0x60, 0x80, 60, 0}, 7),
       "byte 27: a note off runs past the end of its track"},
      // Running status is the track's own.
      {"running status from the track before",
       Header(1, 2) + Track({0, 0x90, 60, 64}) + Track({0, 60, 0}),
       "byte 35: a data byte (0x3C) with no status byte before it"},
  };
  for (const auto& row : rows) EXPECT_EQ(Refusal(row.bytes), row.refusal) << row.name;

  try {
    host::ReadSmf(one + Track({0, 0x90, 60}));
    ADD_FAILURE() << "read";
  } catch (const SmfRefusal& refusal) {
    EXPECT_EQ(refusal.offset(), 23u);
    EXPECT_EQ(refusal.why(), "a note on runs past the end of its track");
    EXPECT_FALSE(refusal.not_smf());
  }
  try {
    host::ReadSmf(Bytes{'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    ADD_FAILURE() << "read";
  } catch (const SmfRefusal& refusal) {
    EXPECT_TRUE(refusal.not_smf());
  }
}

TEST(SmfReader, TakesTheSloppinessOfRealFiles) {
  const Bytes one = Header(0, 1);
  const SmfEvent on = Channel(0, 0x90, 60, 64);
  const SmfEvent off = Channel(0x60, 0x80, 60, 0);
  const Bytes notes = {0, 0x90, 60, 64, 0x60, 0x80, 60, 0};
  const Bytes end = {0, 0xFF, 0x2F, 0};

  // No end-of-track event: the track ends with its chunk, at its last event.
  const Bytes no_end = one + Track(notes);
  ASSERT_EQ(no_end.size(), 30u);
  SmfFile f = host::ReadSmf(no_end);
  ASSERT_EQ(f.tracks.size(), 1u);
  EXPECT_EQ(f.tracks[0].events, (std::vector<SmfEvent>{on, off}));
  EXPECT_FALSE(f.tracks[0].ended);
  EXPECT_EQ(f.tracks[0].end_tick, 0x60u);
  EXPECT_EQ(f.tracks[0].bytes_missing, 0u);

  // Running status over a meta event and over a system exclusive one.
  f = host::ReadSmf(one + Track({0, 0x90, 60, 64,   0,    0xFF, 0x01, 0, 0x10, 62,   64,
                                 0, 0xF0, 1,  0xF7, 0x10, 60,   0,    0, 0xFF, 0x2F, 0}));
  ASSERT_EQ(f.tracks[0].events.size(), 5u);
  EXPECT_EQ(f.tracks[0].events[2], Channel(0x10, 0x90, 62, 64));
  EXPECT_EQ(f.tracks[0].events[4], Channel(0x20, 0x90, 60, 0));
  EXPECT_TRUE(f.tracks[0].events[4].is_note_off());
  EXPECT_TRUE(f.tracks[0].ended);

  // The last chunk longer than the file: what is there, up to the last
  // whole event.
  f = host::ReadSmf(one + Track(notes, 256));
  EXPECT_EQ(f.tracks[0].events, (std::vector<SmfEvent>{on, off}));
  EXPECT_EQ(f.tracks[0].bytes_missing, 256u - 8);
  f = host::ReadSmf(one + Track({0, 0x90, 60, 64, 0x60, 0x80}, 8));
  EXPECT_EQ(f.tracks[0].events, (std::vector<SmfEvent>{on}));
  EXPECT_EQ(f.tracks[0].bytes_missing, 2u);
  f = host::ReadSmf(one + Track({0, 0x90, 60, 64, 0x81}, 0xFFFFFFFF));
  EXPECT_EQ(f.tracks[0].events, (std::vector<SmfEvent>{on}));
  // Cut or not, what is there must be events.
  EXPECT_EQ(Refusal(one + Track({0, 0x90, 60, 0x90}, 8)),
            "byte 25: 0x90 inside a note on, where a data byte belongs");

  // Chunks of other types skipped, before and between the tracks; a header
  // longer than six bytes; bytes after the last track and after the end of
  // a track; an end of track with data.
  Bytes long_header = Header(1, 2);
  long_header[7] = 8;
  long_header.insert(long_header.end(), {0xAB, 0xCD});
  f = host::ReadSmf(long_header + Chunk("XFIH", {'a', 'b', 'c'}) +
                    Track(notes + end + Bytes{0, 0}) + Chunk("junk", {}) +
                    Track(Bytes{0, 0x91, 1, 2, 0, 0xFF, 0x2F, 1, 0}) + Bytes{0, 0, 0, 'x'});
  EXPECT_EQ(f.format, 1);
  ASSERT_EQ(f.tracks.size(), 2u);
  EXPECT_EQ(f.tracks[0].events, (std::vector<SmfEvent>{on, off}));
  EXPECT_EQ(f.tracks[1].events, (std::vector<SmfEvent>{Channel(0, 0x91, 1, 2)}));
  EXPECT_TRUE(f.tracks[0].ended && f.tracks[1].ended);

  // More tracks counted than there are; a track counted as one too many
  // stays unread; an empty chunk is an empty track.
  f = host::ReadSmf(Header(1, 3) + Track(notes) + Track({}));
  ASSERT_EQ(f.tracks.size(), 2u);
  EXPECT_TRUE(f.tracks[1].events.empty());
  f = host::ReadSmf(Header(0, 1) + Track(notes) + Track({0, 0xF8}));
  EXPECT_EQ(f.tracks.size(), 1u);
  // Format 0 of two tracks is read as it is.
  f = host::ReadSmf(Header(0, 2) + Track(notes) + Track(notes));
  EXPECT_EQ(f.tracks.size(), 2u);
  // A header alone: no tracks.
  EXPECT_TRUE(host::ReadSmf(Header(1, 0)).tracks.empty());
  EXPECT_TRUE(host::ReadSmf(Header(1, 2) + Bytes{'M', 'T', 'r'}).tracks.empty());
}

// Files that made libsmf 1.3 abort or read past its buffer, and some of
// the same kind: each is read or refused, never read beyond its bytes.
TEST(SmfReader, FilesThatMadeLibsmfAbortAreReadOrRefused) {
  // libsmf's loader asserted 'buffer_length > 0': a track without an end.
  const Bytes no_end = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
                        0x00, 0x01, 0x00, 0x60, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00,
                        0x00, 0x08, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00};
  EXPECT_EQ(host::ReadSmf(no_end).tracks[0].events.size(), 2u);
  // The same assertion: an empty track chunk before another.
  const Bytes empty_chunk = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x02,
                             0x00, 0x60, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x00, 0x4D, 0x54,
                             0x72, 0x6B, 0x00, 0x00, 0x00, 0x04, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(host::ReadSmf(empty_chunk).tracks.size(), 2u);
  // libsmf's loader asserted 'is_sysex_byte(status)': running status after a
  // system exclusive event, with no status before it.
  const Bytes sysex_running = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
                               0x01, 0x00, 0x60, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0B,
                               0x00, 0xF0, 0x01, 0xF7, 0x10, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(Refusal(sysex_running), "byte 27: a data byte (0x3C) with no status byte before it");
  // A read past the buffer: a chunk of 256 bytes in a file of 30.
  const Bytes long_chunk = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
                            0x00, 0x01, 0x00, 0x60, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00,
                            0x01, 0x00, 0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00};
  const SmfFile long_read = host::ReadSmf(long_chunk);
  EXPECT_EQ(long_read.tracks[0].events.size(), 2u);
  EXPECT_EQ(long_read.tracks[0].bytes_missing, 248u);
  // Reads past the event: tempo events of one byte and of none.
  const Bytes short_tempo = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01,
                             0x00, 0x60, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0D, 0x00, 0xFF,
                             0x51, 0x01, 0x07, 0x00, 0xFF, 0x51, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  const SmfFile tempo_read = host::ReadSmf(short_tempo);
  ASSERT_EQ(tempo_read.tracks[0].events.size(), 2u);
  EXPECT_FALSE(host::SmfTempoOf(tempo_read.tracks[0].events[0]));
  EXPECT_FALSE(host::SmfTempoOf(tempo_read.tracks[0].events[1]));
  EXPECT_EQ(host::SmfClock(tempo_read).start_us_per_quarter(), host::kSmfDefaultUsPerQuarter);
  // A meta event whose length runs far past the end of its track.
  const Bytes long_meta = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00,
                           0x00, 0x01, 0x00, 0x60, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00,
                           0x00, 0x06, 0x00, 0xFF, 0x01, 0x83, 0x7F, 0x61};
  EXPECT_EQ(Refusal(long_meta),
            "byte 23: a meta event of 511 bytes runs past the end of its track");
}

}  // namespace
