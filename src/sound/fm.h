#pragma once
// The OPL2 FM synthesizer of a Sound Blaster at ports 0x388/0x389. Only
// channel 0 is used, with one instrument.

#include <cstdint>

// Writes the low byte of value into register reg.
void FmWrite(std::uint16_t reg, std::uint16_t value);
// Clears the chip and loads the instrument into channel 0; always 1.
std::int16_t FmInit();
// Clears every register, which also stops any sounding note.
void FmShutdown();
