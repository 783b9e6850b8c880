#include "pc/devices/pit.h"

#include <gtest/gtest.h>

namespace {

// The BIOS leaves channel 0 in mode 3 counting 65536 from 0: high until
// 32768, low until 65536. A count of 4096 written without a control word at
// `written`, with the channel in `mode`.
struct Channel0Reload {
  const char* name;
  std::uint8_t control;  // written first at 0, or 0 for the BIOS's own mode 3
  pc::Cycles written;
  pc::Cycles first_edge;
};

TEST(Pit, Channel0CountWrittenWithoutAControlWordLoadsWhereTheChipLoadsIt) {
  const Channel0Reload cases[] = {
      // Mode 3: the high half ends at 32768, the low half of the new count follows.
      {"mode 3, high half", 0, 1000, 32768 + 2048},
      {"mode 3, high half, last cycle", 0, 32767, 32768 + 2048},
      // Mode 3: the low half runs out with the old count.
      {"mode 3, low half", 0, 32768, 65536},
      {"mode 3, low half, late", 0, 60000, 65536},
      // Mode 2: the whole period runs out first.
      {"mode 2", 0x34, 1000, 65536},
  };
  for (const Channel0Reload& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Clock clock(pc::ClockMode::kVirtual);
    pc::PortBus bus;
    pc::Pit pit(clock, bus);
    if (c.control != 0) {
      bus.write(0x43, c.control);
      bus.write(0x40, 0x00);
      bus.write(0x40, 0x00);
    }
    EXPECT_EQ(pit.next_irq0(), 65536u);
    clock.advance_to(c.written);
    bus.write(0x40, 0x00);
    bus.write(0x40, 0x10);
    EXPECT_EQ(pit.channel0_period(), 4096u);
    EXPECT_EQ(pit.next_irq0(), c.first_edge);
    pit.advance_irq0();
    EXPECT_EQ(pit.next_irq0(), c.first_edge + 4096u);
    pit.advance_irq0();
    EXPECT_EQ(pit.next_irq0(), c.first_edge + 2 * 4096u);
  }
}

TEST(Pit, Channel0SecondCountAfterTheHalfLoadedWaitsForTheNextEdge) {
  pc::Clock clock(pc::ClockMode::kVirtual);
  pc::PortBus bus;
  pc::Pit pit(clock, bus);
  bus.write(0x40, 0x00);
  bus.write(0x40, 0x10);  // 4096 loads at 32768; the edge comes at 34816
  clock.advance_to(33000);
  bus.write(0x40, 0x00);
  bus.write(0x40, 0x20);  // written in the low half of the 4096 cycle
  EXPECT_EQ(pit.next_irq0(), 34816u);
  pit.advance_irq0();
  EXPECT_EQ(pit.next_irq0(), 34816u + 8192u);
}

TEST(Pit, Channel2ReportsEachCompletedDivisor) {
  pc::Clock clock(pc::ClockMode::kVirtual);
  pc::PortBus bus;
  pc::Pit pit(clock, bus);
  std::vector<std::uint32_t> divisors;
  pit.set_channel2_listener([&](pc::Cycles, std::uint32_t d) { divisors.push_back(d); });
  bus.write(0x43, 0xB6);
  bus.write(0x42, 0xA9);  // low byte alone loads nothing yet
  EXPECT_TRUE(divisors.empty());
  bus.write(0x42, 0x0A);
  bus.write(0x43, 0xB6);
  bus.write(0x42, 0x00);
  bus.write(0x42, 0x00);
  EXPECT_EQ(divisors, (std::vector<std::uint32_t>{0x0AA9, 65536}));
  EXPECT_EQ(pit.channel2_mode(), 3);
}

}  // namespace
