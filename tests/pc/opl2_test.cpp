/*
 * Drives the OPL2 through the FM driver functions and through raw port accesses, then compares
 * what the observers saw: the trace lines, the sound sink and the chip's own registers. The driver
 * calls take no machine argument, so the fixture's machine has to be alive when they run. Trace
 * lines pile up over a test, so a test that wants the writes of one call clears them first.
 */
#include "pc/devices/opl2.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/services/ports.h"
#include "sound/fm.h"
#include "support/trace_capture.h"

namespace {

using testing_support::TraceEvent;
using testing_support::TraceEvents;
using testing_support::TraceLines;
using testing_support::TraceTime;

struct OplWrite {
  pc::Cycles t = 0;
  std::uint8_t reg = 0;
  std::uint8_t value = 0;
};

class SoundEvents final : public pc::SoundEventSink {
 public:
  void speaker_changed(pc::Cycles, const pc::SpeakerState&) override {}
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) override {
    writes.push_back({t, reg, value});
  }
  std::vector<OplWrite> writes;
};

class Opl2Test : public ::testing::Test {
 protected:
  Opl2Test() : machine_(pc::MachineConfig{}, Host()) {}
  // Takes the addresses of trace_ and sound_, so both must stay declared before machine_: members
  // are built in declaration order and destroyed in reverse, which keeps the observers alive for
  // as long as the machine.
  pc::MachineHost Host() {
    pc::MachineHost host;
    host.trace = &trace_;
    host.sound = &sound_;
    return host;
  }
  pc::Opl2& opl() { return machine_.opl2(); }

  TraceLines trace_;
  SoundEvents sound_;
  pc::Machine machine_;
};

TEST_F(Opl2Test, FmWriteLatchesTheAddressThenWritesTheLowBytesWithItsStatusReads) {
  FmWrite(0xB0, 0x32);
  FmWrite(0x1A0, 0x141);  // only the low bytes reach the chip
  ASSERT_EQ(trace_.lines.size(), 6u);
  EXPECT_EQ(TraceEvent(trace_.lines[0]), "out 0x388 0xB0");
  EXPECT_EQ(TraceEvent(trace_.lines[1]), "out 0x389 0x32");
  EXPECT_EQ(TraceEvent(trace_.lines[2]), "fm 0xB0 0x32");
  EXPECT_EQ(TraceEvent(trace_.lines[3]), "out 0x388 0xA0");
  EXPECT_EQ(TraceEvent(trace_.lines[5]), "fm 0xA0 0x41");
  // One bus access each: the address, 7 reads, the data, 36 reads.
  EXPECT_EQ(TraceTime(trace_.lines[1]) - TraceTime(trace_.lines[0]), 8u);
  // The register write lands in the same cycle as the data port write that causes it.
  EXPECT_EQ(TraceTime(trace_.lines[2]), TraceTime(trace_.lines[1]));
  EXPECT_EQ(TraceTime(trace_.lines[3]) - TraceTime(trace_.lines[1]), 37u);
  EXPECT_EQ(opl().reg(0xB0), 0x32);
  EXPECT_EQ(opl().reg(0xA0), 0x41);

  ASSERT_EQ(sound_.writes.size(), 2u);
  EXPECT_EQ(sound_.writes[1].reg, 0xA0);
  EXPECT_EQ(sound_.writes[1].value, 0x41);
  EXPECT_EQ(sound_.writes[1].t, TraceTime(trace_.lines[5]));
}

TEST_F(Opl2Test, InitClearsThenLoadsTheInstrumentAndShutdownClearsEverything) {
  EXPECT_EQ(FmInit(), 1);
  const std::vector<std::string> init = TraceEvents(trace_.lines, "fm");
  // 245 clears, registers 0x01 to 0xF5, plus the 9 instrument writes below.
  ASSERT_EQ(init.size(), 254u);
  for (int i = 0; i < 245; ++i) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "fm 0x%02X 0x00", i + 1);
    EXPECT_EQ(init[static_cast<std::size_t>(i)], expected);
  }
  const std::vector<std::string> instrument = {"fm 0x20 0x01", "fm 0x40 0x10", "fm 0x60 0xB2",
                                               "fm 0x80 0x77", "fm 0xA0 0x98", "fm 0x23 0x01",
                                               "fm 0x43 0x00", "fm 0x63 0xB1", "fm 0x83 0x77"};
  for (std::size_t i = 0; i < instrument.size(); ++i) EXPECT_EQ(init[245 + i], instrument[i]);

  // Twice leaves what once leaves.
  std::array<std::uint8_t, 256> once{};
  for (int r = 0; r < 256; ++r) once[r] = opl().reg(static_cast<std::uint8_t>(r));
  FmInit();
  for (int r = 0; r < 256; ++r) EXPECT_EQ(opl().reg(static_cast<std::uint8_t>(r)), once[r]) << r;

  FmWrite(0xB0, 0x32);  // a key-on left by a note
  // Otherwise the count below would take in both inits and the note as well, 254 + 254 + 1 fm
  // lines.
  trace_.lines.clear();
  FmShutdown();
  const std::vector<std::string> shutdown = TraceEvents(trace_.lines, "fm");
  EXPECT_EQ(shutdown.size(), 245u);
  for (int r = 0x01; r <= 0xF5; ++r) EXPECT_EQ(opl().reg(static_cast<std::uint8_t>(r)), 0) << r;
  // Register 0 and those above 0xF5 are never written.
  for (const auto& line : trace_.lines) {
    const testing_support::TraceLine write = testing_support::ParseTraceLine(line);
    // The trace also holds out lines, which name a port such as 0x388 and not a register.
    if (write.kind != "fm") continue;
    EXPECT_GE(write.a, 0x01u);
    EXPECT_LE(write.a, 0xF5u);
  }
}

TEST_F(Opl2Test, StatusShowsTheTimersAsAnOpl2Does) {
  const auto write = [](std::uint8_t reg, std::uint8_t value) {
    pc::OutPort(0x388, reg);
    pc::OutPort(0x389, value);
  };
  const auto status = [] { return pc::InPort(0x388); };
  EXPECT_EQ(status(), 0x06);

  // Timer 1 at preset 0xFF overflows after 80 us (about 95 PIT cycles).
  write(0x02, 0xFF);
  write(0x04, 0x01);
  EXPECT_EQ(status(), 0x06);
  machine_.clock().advance_by(100);
  // The idle 0x06 plus bit 7, a timer has expired, and bit 6, it was timer 1.
  EXPECT_EQ(status(), 0xC6);
  write(0x04, 0x80);  // reset the flags
  EXPECT_EQ(status(), 0x06);
  machine_.clock().advance_by(100);
  EXPECT_EQ(status(), 0xC6);  // it keeps running and overflows again

  // A masked timer raises no flag; timer 2 counts in 320 us steps.
  write(0x04, 0x00);
  // A reset leaves the start bits alone, so timer 1 had to be stopped by the separate write before
  // it.
  write(0x04, 0x80);
  write(0x03, 0xFE);
  // Timer 2 at 0xFE needs 256 - 254 = 2 steps, 640 us. Timer 1 starts too, still at 0xFF but
  // masked by 0x40, so it overflows during the wait and must leave bit 6 clear.
  write(0x04, 0x40 | 0x02 | 0x01);
  machine_.clock().advance_by(700);  // 587 us: timer 2 not yet over
  EXPECT_EQ(status(), 0x06);
  machine_.clock().advance_by(100);  // 670 us: past 640 us
  // 0x06 plus bit 7 and bit 5, timer 2.
  EXPECT_EQ(status(), 0xA6);
}

}  // namespace
