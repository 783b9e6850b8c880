// Songs played on the MPU-401 (device 4) through the real program: the MIDI
// bytes read back from the device trace.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/installed_program.h"

namespace {

using testing_support::InstalledProgramTest;
using testing_support::kOpenFirstSong;
using testing_support::kPastStartPauses;
using testing_support::kPlay;
using testing_support::kTickCycles;
using testing_support::QuarterNote;
using testing_support::QuarterRest;
using testing_support::TraceLine;

constexpr const char* kBanner = "Thank you for playing";

using Message = testing_support::TraceMidiMessage;

// The MPU-401 sends a message's three bytes together.
std::vector<Message> Messages(const std::vector<TraceLine>& trace) {
  return testing_support::TraceMidiMessages(trace, 15);
}

long Ticks(unsigned long long from, unsigned long long to) {
  return std::lround(static_cast<double>(to - from) / kTickCycles);
}

// A rest to begin with, pitch 0 (key 31), two notes of one pitch, a rest and
// a last note.
kv1::Song MidiSong() {
  kv1::Song song;
  song.records = {QuarterRest(100, 30),     QuarterNote(130, 0, 10), QuarterNote(160, 38, 20),
                  QuarterNote(190, 38, 20), QuarterRest(220, 15),    QuarterNote(250, 40, 10)};
  return song;
}

class MidiOutputTest : public InstalledProgramTest {};

TEST_F(MidiOutputTest, Mpu401EntersUartModeAndSendsEachNoteAsThreeBytesAtItsTime) {
  install("4", {{"MIDI.KV1", MidiSong()}});
  const auto r =
      run(std::string(kPastStartPauses) + kOpenFirstSong + kPlay + "wait 1200\nkey esc y\n");
  EXPECT_EQ(r.exit_code, 0);
  const auto all = trace();

  // Start-up puts the interface into UART mode before any note; shutdown
  // sends the command again.
  std::vector<unsigned long long> commands;
  for (const TraceLine& l : all) {
    if (l.kind == "out" && l.a == 0x331) {
      EXPECT_EQ(l.b, 0x3Fu);
      commands.push_back(l.t);
    }
  }
  ASSERT_EQ(commands.size(), 2u);

  const std::vector<Message> messages = Messages(all);
  // After a rest the engine ends the last note started, pitch 0 before any.
  const std::vector<Message> expected = {
      {0x80, 31, 0},    {0x90, 31, 0x40}, {0x80, 31, 0}, {0x90, 69, 0x40}, {0x80, 69, 0},
      {0x90, 69, 0x40}, {0x80, 69, 0},    {0x80, 69, 0}, {0x90, 71, 0x40}, {0x80, 71, 0}};
  ASSERT_EQ(messages, expected);
  EXPECT_LT(commands[0], messages.front().t);
  EXPECT_GT(commands[1], messages.back().t);
  // Ticks from each message to the next: a note sounds for its length less
  // one; the rest is silent for its whole length.
  const long gaps[] = {0, 9, 0, 19, 0, 19, 15, 0, 9};
  for (std::size_t i = 0; i + 1 < messages.size(); ++i) {
    EXPECT_EQ(Ticks(messages[i].t, messages[i + 1].t), gaps[i]) << "after message " << i;
    EXPECT_LT((messages[i + 1].t - messages[i].t + 64) % kTickCycles, 128u)
        << "after message " << i;
  }
}

// Every byte waits for 65535 status reads before it is dropped: a note costs
// some 100 ticks and nothing sounds. With the interface there the three notes
// take 30 ticks and the song is in its closing pause by tick 250.
TEST_F(MidiOutputTest, AnAbsentMpu401PlaysSlowlyAndSilentlyToTheEnd) {
  kv1::Song song;
  song.records = {QuarterNote(100, 30, 10), QuarterNote(130, 32, 10), QuarterNote(160, 34, 10)};
  struct Case {
    const char* midi;
    int wait_ticks;
    bool song_over;  // Escape then reaches the quit question
  };
  for (const Case c : {Case{"none", 250, false}, Case{"none", 450, true}, Case{"", 250, true}}) {
    SCOPED_TRACE(std::string(c.midi) + " after " + std::to_string(c.wait_ticks));
    install("4", {{"SLOW.KV1", song}});
    std::map<std::string, std::string> env;
    if (*c.midi != '\0') env["KIVOPLAY_MIDI"] = c.midi;
    const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + kPlay + "wait " +
                           std::to_string(c.wait_ticks) + "\nkey esc y\n",
                       env);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.find(kBanner) != std::string::npos, c.song_over) << r.out;
    const std::size_t expected_bytes = *c.midi == '\0' ? 18 : 0;
    EXPECT_EQ(Messages(trace()).size() * 3, expected_bytes);
  }
}

TEST_F(MidiOutputTest, CtrlBreakEndsTheSlowPlayback) {
  kv1::Song song;
  song.records = {QuarterNote(100, 30, 10), QuarterNote(130, 32, 10), QuarterNote(160, 34, 10)};
  install("4", {{"SLOW.KV1", song}});
  // Were the break not taken, the script would go on to quit with the banner.
  const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + kPlay +
                         "wait 120\nbreak\nwait 1500\nkey esc y\n",
                     {{"KIVOPLAY_MIDI", "none"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find(kBanner), std::string::npos) << r.out;
  // The system timer is back at the BIOS rate.
  const auto all = trace();
  ASSERT_GE(all.size(), 2u);
  std::vector<unsigned> last_channel0;
  for (const TraceLine& l : all) {
    if (l.kind == "out" && l.a == 0x40) last_channel0.push_back(l.b);
  }
  ASSERT_GE(last_channel0.size(), 2u);
  EXPECT_EQ(last_channel0[last_channel0.size() - 2], 0u);
  EXPECT_EQ(last_channel0.back(), 0u);
}

}  // namespace
