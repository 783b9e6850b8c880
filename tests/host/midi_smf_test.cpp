// MIDI bytes written into a Standard MIDI File and read back with the
// project's reader.
#include "host/midi/midi_smf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "support/midi_file.h"
#include "support/program_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::TempDir;

// Bytes handed to the writer together at one emulated time; they may be part of a message or more
// than one row may complete it.
struct Sent {
  pc::Cycles t = 0;
  Bytes bytes;
};

struct Read {
  double seconds = 0;
  int pulses = 0;
  Bytes bytes;
};

// The events of the file that are not meta events.
std::vector<Read> ReadEvents(const host::SmfFile& smf) {
  std::vector<Read> out;
  for (const testing_support::TimedMidiEvent& e : testing_support::TimedEvents(smf)) {
    if (e.event.status == host::kSmfMeta) continue;
    // The status goes in front of the data, so a message sent under running status is compared in
    // its full form.
    Bytes bytes = {e.event.status};
    bytes.insert(bytes.end(), e.event.data.begin(), e.event.data.end());
    out.push_back(Read{e.seconds, static_cast<int>(e.event.tick), bytes});
  }
  return out;
}

double Seconds(pc::Cycles t) {
  return static_cast<double>(t) / static_cast<double>(pc::kPitInputHz);
}

TEST(MidiSmf, EveryMessageReadsBackAtItsOwnTimeToATenthOfAMillisecond) {
  constexpr pc::Cycles kTick = 4096;
  // A delta time in the file holds at most 268,435,455 ticks. At 0.1 ms a tick that is about 7.5
  // hours, so the eight hours between the last two events exceed it.
  constexpr pc::Cycles kHour = 3600 * pc::kPitInputHz;
  // As the program sends notes, and a stream with running status, system
  // exclusive and a clock byte in the middle of a message (which a file
  // leaves out), some hours in, and a pause longer than one delta time holds.
  const std::vector<Sent> sent = {
      {100 * kTick + 17, {0x90, 0x3C, 0x40}},
      {159 * kTick + 17, {0x80, 0x3C, 0x00}},
      {160 * kTick + 17, {0x90, 0x3C, 0x40}},
      {219 * kTick + 17, {0x80, 0x3C, 0x00}},
      {2 * kHour + 5, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {2 * kHour + 3000, {0xC0, 0x13}},
      {2 * kHour + 4000, {0x91, 0x40, 0x50}},
      {2 * kHour + 5000, {0x42, 0x50}},
      {3 * kHour + 1, {0x90, 0x1F}},
      {3 * kHour + 2, {0xF8}},
      {3 * kHour + 3, {0x40}},
      {11 * kHour, {0x80, 0x1F, 0x00}},
  };
  // Differs from what was sent in two places. {0x42, 0x50} gets back its running status 0x91, and
  // the note on split around the 0xF8 clock byte becomes one message at the time of its last byte,
  // 3 hours + 3 cycles.
  const std::vector<Sent> expected = {
      {100 * kTick + 17, {0x90, 0x3C, 0x40}},
      {159 * kTick + 17, {0x80, 0x3C, 0x00}},
      {160 * kTick + 17, {0x90, 0x3C, 0x40}},
      {219 * kTick + 17, {0x80, 0x3C, 0x00}},
      {2 * kHour + 5, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {2 * kHour + 3000, {0xC0, 0x13}},
      {2 * kHour + 4000, {0x91, 0x40, 0x50}},
      {2 * kHour + 5000, {0x91, 0x42, 0x50}},
      {3 * kHour + 3, {0x90, 0x1F, 0x40}},
      {11 * kHour, {0x80, 0x1F, 0x00}},
  };
  TempDir dir;
  const auto path = dir.path() / "song.mid";
  host::WriteFailures failures;
  {
    // The inner scope destroys the writer before the file is read back.
    auto out = host::OpenSmfFile(path, failures);
    out->start(0);
    for (const Sent& s : sent) {
      for (const std::uint8_t b : s.bytes) out->midi_byte(s.t, b);
    }
    // Closing a second after the last event must stretch the track to that moment; the length
    // check below expects 39,601 seconds.
    EXPECT_FALSE(out->close(11 * kHour + pc::kPitInputHz));
  }
  EXPECT_FALSE(failures.any());
  const std::optional<host::SmfFile> smf = testing_support::ReadMidiFile(path);
  ASSERT_TRUE(smf);
  const std::vector<Read> read = ReadEvents(*smf);
  EXPECT_EQ(smf->format, 0);
  ASSERT_EQ(smf->tracks.size(), 1u);
  EXPECT_TRUE(smf->tracks[0].ended);
  EXPECT_EQ(smf->division.ticks_per_quarter(), host::kSmfTicksPerQuarter);
  const host::SmfClock clock(*smf);
  EXPECT_EQ(clock.start_us_per_quarter(), host::kSmfTempoUsPerQuarter);
  EXPECT_NEAR(clock.length_seconds(), Seconds(11 * kHour + pc::kPitInputHz), 0.0001);

  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].bytes, expected[i].bytes) << "event " << i;
    // Rounded from the absolute time: never more than half a tick away.
    EXPECT_LE(std::abs(read[i].seconds - Seconds(expected[i].t)), 0.00005 + 1e-9) << "event " << i;
    // Comparing ticks as well catches an error that adds up over the delta times. The last event
    // lies near tick 396,000,000, which still fits an int.
    EXPECT_EQ(static_cast<std::uint64_t>(read[i].pulses), host::SmfTickAt(expected[i].t));
  }
}

TEST(MidiSmf, AFileLeftWithoutClosingIsStillWholeAndAnUnwritablePlaceIsRefused) {
  TempDir dir;
  const auto path = dir.path() / "left.mid";
  host::WriteFailures failures;
  {
    // Neither start nor close is called here. Times then count from cycle 0, and destroying the
    // writer has to leave a readable file with its track end in place.
    auto out = host::OpenSmfFile(path, failures);
    for (const std::uint8_t b : {0x90, 0x45, 0x40}) out->midi_byte(pc::kPitInputHz, b);
  }
  const std::optional<host::SmfFile> smf = testing_support::ReadMidiFile(path);
  ASSERT_TRUE(smf);
  EXPECT_TRUE(smf->tracks[0].ended);
  const std::vector<Read> read = ReadEvents(*smf);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].bytes, (Bytes{0x90, 0x45, 0x40}));
  EXPECT_NEAR(read[0].seconds, 1.0, 0.00005);

  // The parent directories do not exist, and opening must throw at once instead of leaving the
  // failure to a later write.
  EXPECT_THROW(host::OpenSmfFile(dir.path() / "no" / "such" / "dir.mid", failures),
               std::runtime_error);
}

}  // namespace
