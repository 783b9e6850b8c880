#pragma once
// Interrupt vectors as the program reaches them: read through the DOS
// get-vector service, written directly into the vector table.

#include <cstdint>

namespace pc {

// An interrupt handler. Passing control on to an older handler by a far
// jump is calling it as the handler's last act.
using InterruptHandler = void (*)();

InterruptHandler DosGetVector(std::uint8_t number);
void WriteInterruptVector(std::uint8_t number, InterruptHandler handler);

}  // namespace pc
