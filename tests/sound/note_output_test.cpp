/*
 * Plays notes through SoundNoteOn, SoundNoteOff and SoundRest on an emulated machine and checks
 * the traced register or port writes, the chip state they leave and the timer countdown.
 * OutputDevice picks the path: 2 drives the FM chip, 1 the speaker, and the other values tried
 * write to no port. The fixture resets the program and fills the pitch tables before each test.
 */
#include "sound/note_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "shell/shell_reset.h"
#include "sound/fm.h"
#include "sound/pitch_tables.h"
#include "sound/timer_driver.h"
#include "support/trace_capture.h"

namespace {

using testing_support::TraceLines;

std::vector<std::string> Events(const TraceLines& trace, const std::string& keyword) {
  return testing_support::TraceEvents(trace.lines, keyword);
}

class NoteOutputTest : public ::testing::Test {
 protected:
  NoteOutputTest() : machine_(pc::MachineConfig{}, Host()) {
    ResetProgram();
    FillPitchTables();
  }
  // OutputDevice is global, so the device chosen in one test would otherwise carry over into the
  // next.
  ~NoteOutputTest() override { OutputDevice = 0; }
  pc::MachineHost Host() {
    pc::MachineHost host;
    host.trace = &trace_;
    return host;
  }

  // Declared before machine_ because Host() hands its address to the machine: it is built first
  // and destroyed last.
  TraceLines trace_;
  pc::Machine machine_;
};

TEST_F(NoteOutputTest, FmNoteOnAndOffWriteTheTableValuesForTheCheckRows) {
  struct Row {
    std::uint16_t pitch;
    unsigned fnum_low;
    unsigned key_block;
  };
  // key_block packs the key-on bit 0x20, the block in bits 2 to 4 and the top two F-number bits.
  // For pitch 1, 38 is 0x20 + (1 << 2) + 2, so the F-number is 2 * 256 + 32 = 544.
  const Row rows[] = {{1, 32, 38},  {5, 174, 38},  {6, 107, 41}, {12, 2, 42},
                      {38, 65, 50}, {54, 107, 57}, {58, 202, 57}};
  OutputDevice = 2;
  for (const Row& row : rows) {
    trace_.lines.clear();
    SoundNoteOn(9, row.pitch);
    EXPECT_EQ(TimerGetCountdown(), 9);
    SoundNoteOff(1, row.pitch);
    EXPECT_EQ(TimerGetCountdown(), 1);
    char on_a0[32];
    char on_b0[32];
    std::snprintf(on_a0, sizeof on_a0, "fm 0xA0 0x%02X", row.fnum_low);
    std::snprintf(on_b0, sizeof on_b0, "fm 0xB0 0x%02X", row.key_block);
    EXPECT_EQ(Events(trace_, "fm"), (std::vector<std::string>{on_a0, on_b0, "fm 0xB0 0x11"}))
        << "pitch " << row.pitch;
  }
  EXPECT_EQ(machine_.opl2().reg(0xA0), 202);  // the low byte stays the last note's
}

// A song file may hold any pitch word; those past the tables play as the
// silent entry.
TEST_F(NoteOutputTest, PitchesPastTheTablesPlayAsTheSilentEntry) {
  for (const std::uint16_t pitch : {59, 200, 0xFFFF}) {
    OutputDevice = 2;
    trace_.lines.clear();
    SoundNoteOn(5, pitch);
    EXPECT_EQ(Events(trace_, "fm"), (std::vector<std::string>{"fm 0xA0 0x00", "fm 0xB0 0x00"}))
        << "pitch " << pitch;
    OutputDevice = 1;
    TimerSetCountdown(0);
    SoundNoteOn(5, pitch);
    // The silent entry's divisor is 0, which the timer chip counts as 65536.
    EXPECT_EQ(machine_.pit().channel2_divisor(), 65536u) << "pitch " << pitch;
  }
}

TEST_F(NoteOutputTest, FmRestAndPitchZero) {
  OutputDevice = 2;
  SoundNoteOn(5, 0);  // silent: key-on bit clear
  SoundRest(7);
  EXPECT_EQ(TimerGetCountdown(), 7);
  EXPECT_EQ(Events(trace_, "fm"),
            (std::vector<std::string>{"fm 0xA0 0x00", "fm 0xB0 0x00", "fm 0xB0 0x11"}));
}

TEST_F(NoteOutputTest, SpeakerNoteLoadsTheDivisorAndOpensTheGate) {
  OutputDevice = 1;
  SoundNoteOn(9, 38);  // A4: divisor 2712 = 0x0A98
  EXPECT_EQ(TimerGetCountdown(), 9);
  EXPECT_EQ(machine_.pit().channel2_divisor(), 2712u);
  EXPECT_TRUE(machine_.system_port().speaker_on());
  SoundNoteOff(1, 38);
  EXPECT_FALSE(machine_.system_port().speaker_on());
  EXPECT_EQ(TimerGetCountdown(), 1);
  // The low byte goes out first: 0x98 + 0x0A * 256 = 2712. Port 0x61 has bits 0 and 1 clear while
  // the divisor loads; 0x33 sets both to start the tone.
  EXPECT_EQ(
      Events(trace_, "out"),
      (std::vector<std::string>{"out 0x43 0xB6", "out 0x61 0x30", "out 0x42 0x98", "out 0x42 0x0A",
                                "out 0x61 0x33", "out 0x43 0xB6", "out 0x61 0x30"}));
}

TEST_F(NoteOutputTest, OtherDevicesAreSilentButKeepTheOneTickTiming) {
  for (const std::int16_t device : {0, 5, -1}) {
    OutputDevice = device;
    trace_.lines.clear();
    // Starting from 1 shows that the 40 ticks passed below are ignored, while note-off still sets
    // its own.
    TimerSetCountdown(1);
    SoundNoteOn(40, 20);
    EXPECT_EQ(TimerGetCountdown(), 1);  // unchanged
    SoundRest(40);
    EXPECT_EQ(TimerGetCountdown(), 1);
    SoundNoteOff(3, 20);
    EXPECT_EQ(TimerGetCountdown(), 3);
    EXPECT_TRUE(Events(trace_, "out").empty()) << device;
  }
}

}  // namespace
