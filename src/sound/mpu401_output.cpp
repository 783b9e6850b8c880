#include "sound/mpu401_output.h"

#include "pc/services/cpu.h"
#include "pc/services/ports.h"

namespace {

constexpr std::uint16_t kDataPort = 0x330;
constexpr std::uint16_t kStatusPort = 0x331;
// Status bit 6 set: the interface cannot take a byte yet.
constexpr std::uint8_t kNotReady = 0x40;
// Status bit 7 clear: a byte waits at the data port.
constexpr std::uint8_t kNoData = 0x80;
constexpr std::uint8_t kAcknowledge = 0xFE;
constexpr std::uint16_t kEnterUartMode = 0x3F;
constexpr std::uint16_t kPolls = 65535;

bool WaitUntilReady() {
  for (std::uint16_t i = 0; i < kPolls; ++i) {
    if ((pc::InPort(kStatusPort) & kNotReady) == 0) return true;
  }
  return false;
}

}  // namespace

std::int16_t MpuCommand(std::uint16_t command) {
  pc::DisableInterrupts();
  if (!WaitUntilReady()) {
    pc::EnableInterrupts();
    return 0;
  }
  pc::OutPort(kStatusPort, static_cast<std::uint8_t>(command & 0xFF));
  for (std::uint16_t i = 0; i < kPolls; ++i) {
    if ((pc::InPort(kStatusPort) & kNoData) != 0) continue;
    // Any other byte is dropped and the polling goes on.
    if (pc::InPort(kDataPort) == kAcknowledge) {
      pc::EnableInterrupts();
      return 1;
    }
  }
  pc::EnableInterrupts();
  return 0;
}

std::int16_t MpuWriteData(std::uint16_t byte) {
  if (!WaitUntilReady()) return 1;
  pc::OutPort(kDataPort, static_cast<std::uint8_t>(byte & 0xFF));
  return 0;
}

std::int16_t MpuInit() {
  MpuCommand(kEnterUartMode);
  return 1;
}

void MpuShutdown() { MpuCommand(kEnterUartMode); }
