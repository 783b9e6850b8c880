#pragma once
// The MIDIATOR serial MIDI interface on COM1 or COM2, found and run through
// the MIDIATOR driver kit.

#include <cstdint>

// 1 while a kit this program found is open, 0 otherwise.
extern std::int16_t MidiatorKitOpened;

// 1 when the MIDIATOR answered a probe on COM1 or else on COM2 (the kit is
// then open and running in normal line mode), 0 otherwise (the kit is closed).
std::int16_t MidiatorInit();
// Closes the kit.
void MidiatorShutdown();
// A kit opened earlier in the run and still open, though another device is
// selected now, is closed before the program ends.
void MidiatorCloseLeftOpen();
