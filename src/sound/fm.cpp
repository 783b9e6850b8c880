/*
 * Programs the FM chip through one routine that selects a register and then gives it a byte.
 * Starting up zeroes registers 0x01 to 0xF5 and then loads the instrument pairs in table order;
 * shutting down zeroes the same range again.
 */
#include "sound/fm.h"

#include "pc/services/ports.h"

namespace {

constexpr std::uint16_t kFmAddressPort = 0x388;
constexpr std::uint16_t kFmDataPort = 0x389;
// Status reads that give the chip time after an address and a data write.
constexpr int kAddressSettleReads = 7;
constexpr int kDataSettleReads = 36;
constexpr std::uint16_t kFirstRegister = 0x01;
constexpr std::uint16_t kLastRegister = 0xF5;

struct FmRegisterValue {
  std::uint16_t reg;
  std::uint16_t value;
};

// Channel 0: modulator at offset 0x00, carrier at 0x03.
constexpr FmRegisterValue kInstrument[] = {
    {0x20, 0x01}, {0x40, 0x10}, {0x60, 0xB2}, {0x80, 0x77}, {0xA0, 0x98},
    {0x23, 0x01}, {0x43, 0x00}, {0x63, 0xB1}, {0x83, 0x77},
};

void FmClearRegisters() {
  for (std::uint16_t reg = kFirstRegister; reg <= kLastRegister; ++reg) FmWrite(reg, 0x00);
}

}  // namespace

void FmWrite(std::uint16_t reg, std::uint16_t value) {
  pc::OutPort(kFmAddressPort, static_cast<std::uint8_t>(reg & 0xFF));
  for (int i = 0; i < kAddressSettleReads; ++i) pc::InPort(kFmAddressPort);
  pc::OutPort(kFmDataPort, static_cast<std::uint8_t>(value & 0xFF));
  // These settling reads also use the address port, and their values are dropped.
  for (int i = 0; i < kDataSettleReads; ++i) pc::InPort(kFmAddressPort);
}

std::int16_t FmInit() {
  FmClearRegisters();
  // Loaded after the clear, which would otherwise set these registers back to zero.
  for (const FmRegisterValue& r : kInstrument) FmWrite(r.reg, r.value);
  return 1;
}

void FmShutdown() { FmClearRegisters(); }
