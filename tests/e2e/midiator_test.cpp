// The MIDIATOR (device 3) found or not found at start-up through the real
// program, with the simulated MIDIATOR on COM1 or COM2; what the driver kit
// did read back from the device trace.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/installed_program.h"

namespace {

using testing_support::InstalledProgramTest;
using testing_support::kConfigure;
using testing_support::kOpenFirstSong;
using testing_support::kPastStartPauses;
using testing_support::kPlay;
using testing_support::ThreeNoteSong;
using testing_support::TraceLine;

constexpr const char* kNotFound =
    "Could not find MIDIATOR(tm) at COM1 or COM2.\nUsing pc speaker.\nPress any key to continue.\n";
// Found, the start pauses take a key each; not found, the key wait one more.
const std::string kPastFailedSearch = std::string("key space\nwait 2\n") + kPastStartPauses;
constexpr unsigned kCom1 = 0x3F8;
constexpr unsigned kCom2 = 0x2F8;
// Modem control: OUT2 with DTR (probing) or with DTR and RTS (normal use).
constexpr unsigned kProbingLines = 0x09;
constexpr unsigned kNormalLines = 0x0B;

// The writes to one register of a port, in order.
std::vector<TraceLine> Writes(const std::vector<TraceLine>& trace, unsigned port) {
  std::vector<TraceLine> writes;
  for (const TraceLine& l : trace) {
    if (l.kind == "out" && l.a == port) writes.push_back(l);
  }
  return writes;
}

std::vector<unsigned> Values(const std::vector<TraceLine>& lines) {
  std::vector<unsigned> values;
  for (const TraceLine& l : lines) values.push_back(l.b);
  return values;
}

std::vector<unsigned> MidiBytes(const std::vector<TraceLine>& trace) {
  std::vector<unsigned> bytes;
  for (const TraceLine& l : trace) {
    if (l.kind == "midi") bytes.push_back(l.a);
  }
  return bytes;
}

// What the song sends, and the UART's data register receives after the
// divisor's low byte.
const std::vector<unsigned> kSongBytes = {0x90, 69, 0x40, 0x80, 69, 0,    0x90, 71, 0x40,
                                          0x80, 71, 0,    0x90, 31, 0x40, 0x80, 31, 0};

std::vector<unsigned> DivisorThenSong() {
  std::vector<unsigned> bytes = {0x03};
  bytes.insert(bytes.end(), kSongBytes.begin(), kSongBytes.end());
  return bytes;
}

class MidiatorTest : public InstalledProgramTest {};

TEST_F(MidiatorTest, FoundWhenAProbeCountsBetween392And1312LineEvents) {
  struct Case {
    const char* com1;
    bool found;
  };
  const Case cases[] = {{"midiator", true},
                        {"midiator:391", false},
                        {"midiator:392", true},
                        {"midiator:1312", true},
                        {"midiator:1313", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com1);
    install("3");
    const auto r =
        run((c.found ? std::string(kPastStartPauses) : kPastFailedSearch) + "key esc y\n",
            {{"KIVOPLAY_COM1", c.com1}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind(kNotFound, 0) == 0, !c.found) << r.out;
    EXPECT_EQ(sounder(), c.found ? "3" : "1");
    // One probe on COM1 when found, else one on each port.
    const auto all = trace();
    EXPECT_EQ(Writes(all, kCom1 + 3).size(), 2u);
    EXPECT_EQ(Writes(all, kCom2 + 3).size(), c.found ? 0u : 2u);
  }
}

TEST_F(MidiatorTest, FoundOnCom1ItPlaysEachNoteAsThreeBytesAndIsClosedAtExit) {
  install("3", {{"THREE.KV1", ThreeNoteSong()}});
  const auto r =
      run(std::string(kPastStartPauses) + kOpenFirstSong + kPlay + "wait 1000\nkey esc y\n",
          {{"KIVOPLAY_COM1", "midiator"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("MIDIATOR(tm) at"), std::string::npos);
  const auto all = trace();
  // 38,400 baud 8N1, its interrupt on vector 0x0C, unmasked at the PIC.
  EXPECT_EQ(Values(Writes(all, kCom1)), DivisorThenSong());
  EXPECT_EQ(Values(Writes(all, kCom1 + 3)), (std::vector<unsigned>{0x80, 0x03}));
  bool vector_set = false;
  for (const TraceLine& l : all) vector_set = vector_set || (l.kind == "vector" && l.a == 0x0C);
  EXPECT_TRUE(vector_set);
  EXPECT_EQ(Writes(all, 0x21).back().b & 0x10, 0u);
  EXPECT_EQ(MidiBytes(all), kSongBytes);
  // Probing lines, then normal use, then dropped at exit.
  const std::vector<unsigned> lines = Values(Writes(all, kCom1 + 4));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], kProbingLines);
  EXPECT_EQ(lines[lines.size() - 2], kNormalLines);
  EXPECT_EQ(lines.back(), 0u);
  EXPECT_EQ(Writes(all, kCom1 + 1).back().b, 0u);
  EXPECT_TRUE(Writes(all, kCom2 + 4).empty());
}

TEST_F(MidiatorTest, FoundOnCom2OnlyAfterTheCom1ProbeFailsAndLeftOpenThere) {
  install("3", {{"THREE.KV1", ThreeNoteSong()}});
  const auto r =
      run(std::string(kPastStartPauses) + kOpenFirstSong + kPlay + "wait 1000\nkey esc y\n",
          {{"KIVOPLAY_COM2", "midiator"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(sounder(), "3");
  const auto all = trace();
  const auto com1_lines = Writes(all, kCom1 + 4);
  const auto com2_lines = Writes(all, kCom2 + 4);
  ASSERT_FALSE(com1_lines.empty());
  ASSERT_FALSE(com2_lines.empty());
  // COM1 probed and closed before COM2 is opened.
  EXPECT_EQ(com1_lines.back().b, 0u);
  EXPECT_LT(com1_lines.back().t, com2_lines.front().t);
  EXPECT_EQ(Values(Writes(all, kCom2)), DivisorThenSong());
  EXPECT_EQ(MidiBytes(all), kSongBytes);
  // Open in normal use while the song plays, closed at exit.
  const auto com2_data = Writes(all, kCom2);
  ASSERT_GE(com2_data.size(), 2u);
  const auto note_on = com2_data[1];
  unsigned lines_at_note = 0;
  for (const TraceLine& l : com2_lines) {
    if (l.t < note_on.t) lines_at_note = l.b;
  }
  EXPECT_EQ(lines_at_note, kNormalLines);
  EXPECT_EQ(com2_lines.back().b, 0u);
}

TEST_F(MidiatorTest, NotFoundAfterTwoProbesItSaysSoStoresTheSpeakerAndWaitsForAKey) {
  install("3");
  // Were there no key wait, the title pause would run out during the long
  // wait and the glyph sheet would show after the key.
  const auto r = run(shot("at_wait") + "wait 3000\nkey space\n" + shot("after_key") +
                     "wait 2\nkey space\nwait 2\nkey space\nwait 1\nkey esc y\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.rfind(kNotFound, 0), 0u) << r.out;
  EXPECT_EQ(sounder(), "1");
  EXPECT_EQ(screen("at_wait"), screen("after_key"));

  // Each probe about 25 BIOS ticks: some 2.7 s from the first port opened to
  // the second closed, and the kit closed (back on COM1) at the end.
  const auto all = trace();
  const auto com1_setup = Writes(all, kCom1 + 3);
  const auto com2_lines = Writes(all, kCom2 + 4);
  ASSERT_FALSE(com1_setup.empty());
  ASSERT_FALSE(com2_lines.empty());
  EXPECT_EQ(com2_lines.back().b, 0u);
  const double seconds = static_cast<double>(com2_lines.back().t - com1_setup.front().t) / 1193182;
  EXPECT_GT(seconds, 2.6);
  EXPECT_LT(seconds, 2.9);
  EXPECT_TRUE(MidiBytes(all).empty());
}

// The kit is closed before the program ends whichever device is selected
// then; choosing the speaker leaves it open meanwhile and switches at once.
TEST_F(MidiatorTest, AKitOpenedEarlierIsClosedAtExitWhateverDeviceIsSelected) {
  for (const bool choose_speaker : {false, true}) {
    SCOPED_TRACE(choose_speaker ? "speaker chosen" : "MIDIATOR kept");
    install("3", {{"THREE.KV1", ThreeNoteSong()}});
    const std::string configure = choose_speaker ? std::string(kConfigure) + "key enter\n" : "";
    const auto r = run(std::string(kPastStartPauses) + kOpenFirstSong + configure + kPlay +
                           "wait 1000\nkey esc y\n",
                       {{"KIVOPLAY_COM1", "midiator"}});
    EXPECT_EQ(r.exit_code, 0);
    const auto all = trace();
    const std::vector<unsigned> lines = Values(Writes(all, kCom1 + 4));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], kNormalLines);  // open until the end
    EXPECT_EQ(lines.back(), 0u);
    EXPECT_EQ(Writes(all, kCom1 + 1).back().b, 0u);
    EXPECT_EQ(MidiBytes(all).empty(), choose_speaker);
    EXPECT_EQ(Writes(all, 0x42).empty(), !choose_speaker);
    EXPECT_EQ(sounder(), choose_speaker ? "1" : "3");
  }
}

// A malformed setting is refused at start with one line; a tty that exists
// but cannot be opened is a port with no MIDIATOR, with one warning. A
// pseudo-terminal opens but shows no line activity: no MIDIATOR either.
TEST_F(MidiatorTest, ComSettingsAreRefusedOrWarnedAboutInOneLine) {
  const int pty = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(pty, 0);
  ASSERT_EQ(grantpt(pty), 0);
  ASSERT_EQ(unlockpt(pty), 0);
  const std::string pty_path = ptsname(pty);
  struct Case {
    const char* variable;
    std::string value;
    int exit_code;
    bool warned;
  };
  const Case cases[] = {
      {"KIVOPLAY_COM1", "midiator:lots", 2, false},
      {"KIVOPLAY_COM2", "midiator:100001", 2, false},
      {"KIVOPLAY_COM2", "tty:/dev/null@1234", 2, false},
      {"KIVOPLAY_COM1", "tty:/no/such/tty", 2, false},
      {"KIVOPLAY_COM1", "tty:" + prog().string(), 0, true},
      {"KIVOPLAY_COM2", "tty:" + pty_path, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    install("3");
    const auto r = run(kPastFailedSearch + "key esc y\n", {{c.variable, c.value}});
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (c.exit_code != 0 || c.warned) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_NE(r.err.find(c.variable), std::string::npos) << r.err;
    } else {
      EXPECT_TRUE(r.err.empty()) << r.err;
    }
    if (c.exit_code == 0) {
      EXPECT_EQ(r.out.rfind(kNotFound, 0), 0u) << r.out;
      EXPECT_EQ(sounder(), "1");
    } else {
      EXPECT_TRUE(r.out.empty()) << r.out;
    }
  }
  close(pty);
}

}  // namespace
