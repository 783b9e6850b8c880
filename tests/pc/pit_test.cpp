#include "pc/devices/pit.h"

#include <gtest/gtest.h>

namespace {

TEST(Pit, Channel0DivisorWrittenLowThenHighSetsTheInterruptPeriod) {
  pc::Clock clock(pc::ClockMode::kVirtual);
  pc::PortBus bus;
  pc::Pit pit(clock, bus);
  EXPECT_EQ(pit.channel0_period(), 65536u);
  EXPECT_EQ(pit.next_irq0(), 65536u);

  bus.write(0x40, 0x00);
  bus.write(0x40, 0x10);
  EXPECT_EQ(pit.channel0_period(), 4096u);
  // The running period finishes first, then the new count applies.
  EXPECT_EQ(pit.next_irq0(), 65536u);
  pit.advance_irq0();
  EXPECT_EQ(pit.next_irq0(), 65536u + 4096u);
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
