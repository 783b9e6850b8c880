#pragma once
// The MIDIATOR driver kit: the resident driver of the MIDIATOR serial MIDI
// interface on COM1 or COM2. It programs the port's 8250 through its
// registers and serves the port's interrupt (IRQ 4 for COM1 at vector 0x0C,
// IRQ 3 for COM2 at vector 0x0B) with a handler of its own, which counts the
// line events (modem-status changes) the interface makes.
//
// The kit's conventions:
// - Variant 'g' (0x67) drives the interface at 38,400 baud; any other code,
//   and the load-time variant 0, at 9,600 baud. Always 8 data bits, no
//   parity, 1 stop bit.
// - Line modes: probing (1) sets DTR and clears RTS, the state in which a
//   MIDIATOR answers with line activity; normal use (0) sets both. OUT2 is
//   set while the kit is open, so the port's interrupt reaches the PIC.
//   The line-switch delay is the number of bus delays between dropping the
//   lines and setting them again when the kit starts.
// - Count step s: the count rises by one every 256 - s line events.
// - The interface has one MIDI output, output 0.
// All arguments are 16-bit; only the low byte of a byte argument counts.

#include <cstdint>

namespace pc {

// The previous code. Ignored while the kit is open.
std::uint16_t MidiatorSetVariant(std::uint16_t code);
// Takes effect at the next MidiatorOpen or MidiatorStart.
void MidiatorSetLineMode(std::uint16_t delay, std::uint16_t probe);
// Programs the selected port, sets its lines and installs the handler, with
// the port's interrupts still off; the number of the port opened.
std::uint16_t MidiatorOpen();
// Returns after n changes of the BIOS tick count, n from 1 to 63.
void MidiatorWaitTicks(std::uint16_t n);
void MidiatorSetCountStep(std::uint16_t step);
// Empties the kit's buffers, sets the lines for the line mode and enables the
// port's modem-status interrupt.
void MidiatorStart();
// The count of line events since the last call (0 to 255); the count is 0 after.
std::uint16_t MidiatorTakeCount();
// Disables the port's interrupts; the kit stays open.
void MidiatorPause();
// Disables the interrupts, drops the modem-control lines, closes the kit.
void MidiatorClose();
// While closed, switches to the other of COM1 and COM2 when n is not the
// current port; the current port number.
std::uint16_t MidiatorSelectPort(std::uint16_t n);
// Sends one MIDI byte after every byte sent before it: 0, or 0xFFFF when the
// previous byte has not left after 65535 checks (or the kit is not open, or
// the output does not exist) and this one is lost.
std::uint16_t MidiatorSendByte(std::uint16_t output, std::uint16_t byte);

}  // namespace pc
