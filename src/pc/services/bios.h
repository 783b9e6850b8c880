#pragma once
// BIOS services as the program reaches them.

#include <cstdint>

namespace pc {

// Interrupt 0x16: a key is waiting (AH = 1); read one (AH = 0), scan code in
// the high byte, character code in the low byte.
bool BiosKeyWaiting();
std::uint16_t BiosReadKey();

// Interrupt 0x10: get (AH = 0x0F) and set (AH = 0) the video mode.
std::uint8_t BiosGetVideoMode();
void BiosSetVideoMode(std::uint8_t mode);

// Interrupt 0x11: the equipment word at 0040:0010.
std::uint16_t BiosEquipmentWord();

// Interrupt 0x17, printer 0 (LPT1): service 0 prints the byte, 1 initialises
// the port, 2 reads the status. The BIOS status byte comes back in the low
// byte: 0x80 not busy, 0x40 acknowledge, 0x20 out of paper, 0x10 selected,
// 0x08 I/O error, 0x01 time-out; 0 when no such port is there.
inline constexpr std::uint8_t kBiosPrintByte = 0;
inline constexpr std::uint8_t kBiosPrinterInitialise = 1;
inline constexpr std::uint8_t kBiosPrinterStatus = 2;
std::uint16_t BiosPrinter(std::uint8_t service, std::uint16_t printer, std::uint8_t byte);

// Interrupt 0x1A, AH = 0: the tick count at 0040:006C.
std::uint32_t BiosTickCount();

}  // namespace pc
