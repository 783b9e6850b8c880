#include "host/printer/lp_status.h"

#include <gtest/gtest.h>

namespace {

TEST(LpStatus, DeviceStatusLinesBecomeTheBiosStatusByte) {
  struct Case {
    int lp;
    host::LpDeviceKind kind;
    std::uint8_t bios;
  };
  using host::LpDeviceKind;
  const Case cases[] = {
      // Parallel port: not busy, acknowledge high, selected, no error.
      {0xD8, LpDeviceKind::kParallel, 0x90},
      {0x58, LpDeviceKind::kParallel, 0x10},  // busy: still ready
      {0x98, LpDeviceKind::kParallel, 0xD0},  // acknowledge pulse
      {0xB0, LpDeviceKind::kParallel, 0xF8},  // paper out, error
      {0xC8, LpDeviceKind::kParallel, 0x80},  // offline
      {0xDF, LpDeviceKind::kParallel, 0x90},  // the unused low bits are dropped
      // USB printer: only paper out, selected and no error mean anything.
      {0x18, LpDeviceKind::kOther, 0x90},
      {0x38, LpDeviceKind::kOther, 0x30},
      {0x08, LpDeviceKind::kOther, 0x00},
      {0x10, LpDeviceKind::kOther, 0x18},
  };
  for (const Case& c : cases) {
    const std::uint8_t bios = host::BiosStatusOfLp(c.lp, c.kind);
    EXPECT_EQ(bios, c.bios) << std::hex << "lp 0x" << c.lp;
  }
  EXPECT_TRUE(host::BiosStatusReady(0x90));
  EXPECT_TRUE(host::BiosStatusReady(0x10));
  EXPECT_FALSE(host::BiosStatusReady(0xD0));
  EXPECT_FALSE(host::BiosStatusReady(0x30));
}

}  // namespace
