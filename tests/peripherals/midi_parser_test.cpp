// A MIDI byte stream cut into messages as an instrument reads it.
#include "peripherals/midi/midi_parser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using peripherals::MidiMessageKind;

// One message the parser must return. The bytes are the whole message, so under running status
// they begin with the status byte the stream left out: 3E 40 after a 91 message is expected as 91
// 3E 40.
struct Expected {
  MidiMessageKind kind;
  Bytes bytes;
};

// A stream and its messages in the order they complete, not the order they begin: an F8 between a
// note's status and its data comes out ahead of the note.
struct Row {
  const char* name;
  Bytes in;
  std::vector<Expected> out;
};

TEST(MidiParser, CutsStreamsIntoMessages) {
  const Row rows[] = {
      {"note on and off, each with its status",
       {0x90, 0x3C, 0x40, 0x80, 0x3C, 0x00},
       {{MidiMessageKind::kChannel, {0x90, 0x3C, 0x40}},
        {MidiMessageKind::kChannel, {0x80, 0x3C, 0x00}}}},
      {"running status",
       {0x91, 0x3C, 0x40, 0x3E, 0x40, 0x3C, 0x00},
       {{MidiMessageKind::kChannel, {0x91, 0x3C, 0x40}},
        {MidiMessageKind::kChannel, {0x91, 0x3E, 0x40}},
        {MidiMessageKind::kChannel, {0x91, 0x3C, 0x00}}}},
      {"one data byte messages with running status",
       {0xC0, 0x05, 0x07, 0xD2, 0x10},
       {{MidiMessageKind::kChannel, {0xC0, 0x05}},
        {MidiMessageKind::kChannel, {0xC0, 0x07}},
        {MidiMessageKind::kChannel, {0xD2, 0x10}}}},
      {"real time inside a message changes nothing around it",
       {0x90, 0xF8, 0x3C, 0xFE, 0x40, 0x3E, 0x40},
       {{MidiMessageKind::kRealTime, {0xF8}},
        {MidiMessageKind::kRealTime, {0xFE}},
        {MidiMessageKind::kChannel, {0x90, 0x3C, 0x40}},
        {MidiMessageKind::kChannel, {0x90, 0x3E, 0x40}}}},
      {"system exclusive to its end",
       {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 0x3C, 0x40},
       {{MidiMessageKind::kSysEx, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {MidiMessageKind::kChannel, {0x90, 0x3C, 0x40}}}},
      {"system exclusive cut short by a status is lost",
       {0xF0, 0x43, 0x10, 0x90, 0x3C, 0x40},
       {{MidiMessageKind::kChannel, {0x90, 0x3C, 0x40}}}},
      {"system common ends running status",
       {0x90, 0x3C, 0x40, 0xF2, 0x01, 0x02, 0x3E, 0xF6},
       {{MidiMessageKind::kChannel, {0x90, 0x3C, 0x40}},
        {MidiMessageKind::kSystem, {0xF2, 0x01, 0x02}},
        {MidiMessageKind::kUnattached, {0x3E}},
        {MidiMessageKind::kSystem, {0xF6}}}},
      {"a message cut short by another is lost",
       {0x90, 0x3C, 0x80, 0x3C, 0x00},
       {{MidiMessageKind::kChannel, {0x80, 0x3C, 0x00}}}},
      {"bytes no message takes",
       {0x3C, 0xF7, 0xF4, 0xF5},
       {{MidiMessageKind::kUnattached, {0x3C}},
        {MidiMessageKind::kUnattached, {0xF7}},
        {MidiMessageKind::kUnattached, {0xF4}},
        {MidiMessageKind::kUnattached, {0xF5}}}},
  };
  for (const Row& row : rows) {
    // Each row gets its own parser, since a running status or half-read message left by one row
    // would change how the next row's first bytes are read.
    peripherals::MidiParser parser;
    std::vector<peripherals::MidiMessage> got;
    for (const std::uint8_t b : row.in) {
      // A byte completes at most one message, and feed gives an empty result for bytes that
      // complete none. A message dropped midway therefore shows up only as a missing entry in got.
      if (auto m = parser.feed(b)) got.push_back(std::move(*m));
    }
    // This must stop the test on a mismatch, because the loop below indexes row.out by got's
    // length.
    ASSERT_EQ(got.size(), row.out.size()) << row.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, row.out[i].kind) << row.name << ", message " << i;
      EXPECT_EQ(got[i].bytes, row.out[i].bytes) << row.name << ", message " << i;
    }
  }
}

// The F0 and kMaxSysExBytes data bytes already make one byte more than kMaxSysExBytes before the
// end byte arrives.
TEST(MidiParser, DropsASystemExclusiveTooLongToKeep) {
  peripherals::MidiParser parser;
  EXPECT_FALSE(parser.feed(0xF0));
  for (std::size_t i = 0; i < peripherals::MidiParser::kMaxSysExBytes; ++i) {
    EXPECT_FALSE(parser.feed(0x01));
  }
  // The end byte still belongs to the dropped message, so it gives nothing, unlike an F7 outside
  // any system exclusive, which the table above expects as kUnattached.
  EXPECT_FALSE(parser.feed(0xF7));
  // The stream goes on as before.
  EXPECT_FALSE(parser.feed(0x90));
  EXPECT_FALSE(parser.feed(0x3C));
  const auto m = parser.feed(0x40);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->bytes, (Bytes{0x90, 0x3C, 0x40}));
}

}  // namespace
