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

// Interrupt 0x1A, AH = 0: the tick count at 0040:006C.
std::uint32_t BiosTickCount();

}  // namespace pc
