// The 8259 as the program and the machine reach it: the mask register at
// 0x21, requests moving into service, priority blocking and the
// non-specific end of interrupt at 0x20.
#include "pc/devices/pic.h"

#include <gtest/gtest.h>

#include "support/pc_ports.h"

namespace {

using testing_support::kEndOfInterrupt;
constexpr std::uint16_t kCommand = testing_support::kPicCommand;
constexpr std::uint16_t kMaskPort = testing_support::kPicMask;

class PicTest : public ::testing::Test {
 protected:
  std::uint8_t in_service() { return bus_.read(kCommand); }
  void end_of_interrupt() { bus_.write(kCommand, kEndOfInterrupt); }

  pc::PortBus bus_;
  pc::Pic pic_{bus_};
};

TEST_F(PicTest, StartsWithTheBiosMaskWhichThePortReadsAndWrites) {
  EXPECT_EQ(bus_.read(kMaskPort), pc::Pic::kBiosMask);
  for (int irq = 0; irq < 8; ++irq) {
    const bool bios_masks = irq == 3 || irq == 4 || irq == 5 || irq == 7;
    EXPECT_EQ(pic_.masked(irq), bios_masks) << "IRQ " << irq;
  }
  // A serial driver unmasks its line and leaves the others as they were.
  bus_.write(kMaskPort, static_cast<std::uint8_t>(bus_.read(kMaskPort) & ~0x10));
  EXPECT_EQ(bus_.read(kMaskPort), 0xA8);
  EXPECT_FALSE(pic_.masked(4));
  EXPECT_TRUE(pic_.masked(3));
  EXPECT_EQ(pic_.mask(), 0xA8);
}

TEST_F(PicTest, ARequestIsLatchedWhateverTheMaskAndLeavesWhenTaken) {
  ASSERT_TRUE(pic_.masked(4));
  pic_.request(4);
  EXPECT_TRUE(pic_.requested(4));
  EXPECT_FALSE(pic_.requested(3));
  EXPECT_EQ(in_service(), 0);
  pic_.begin(4);
  EXPECT_FALSE(pic_.requested(4));
  EXPECT_EQ(in_service(), 0x10);
}

TEST(Pic, AnInterruptInServiceBlocksItselfAndEveryLowerOne) {
  struct Case {
    int in_service;
    std::uint8_t blocked;  // bit n: IRQ n is blocked
  };
  const Case cases[] = {{0, 0xFF}, {3, 0xF8}, {4, 0xF0}, {7, 0x80}};
  for (const Case& c : cases) {
    pc::PortBus bus;
    pc::Pic pic(bus);
    if (c.in_service == 0) {
      pic.begin_irq0();
      EXPECT_TRUE(pic.irq0_in_service());
    } else {
      pic.begin(c.in_service);
      EXPECT_FALSE(pic.irq0_in_service());
    }
    for (int irq = 0; irq < 8; ++irq) {
      EXPECT_EQ(pic.blocked(irq), (c.blocked >> irq & 1) != 0)
          << "IRQ " << irq << " with IRQ " << c.in_service << " in service";
    }
  }
}

TEST_F(PicTest, EndOfInterruptEndsTheHighestPriorityInServiceFirst) {
  // COM1 is in service when the timer interrupts it.
  pic_.begin(4);
  pic_.begin_irq0();
  EXPECT_EQ(in_service(), 0x11);
  end_of_interrupt();
  EXPECT_EQ(in_service(), 0x10);
  EXPECT_FALSE(pic_.irq0_in_service());
  EXPECT_TRUE(pic_.blocked(4));
  EXPECT_FALSE(pic_.blocked(3));
  end_of_interrupt();
  EXPECT_EQ(in_service(), 0);
  EXPECT_FALSE(pic_.blocked(7));
  // One more, with nothing in service, changes nothing.
  end_of_interrupt();
  EXPECT_EQ(in_service(), 0);
  EXPECT_EQ(bus_.read(kMaskPort), pc::Pic::kBiosMask);
}

}  // namespace
