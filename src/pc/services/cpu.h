#pragma once
// The processor as the program reaches it: the FLAGS register and the
// interrupt-enable flag.

#include <cstdint>

namespace pc {

inline constexpr std::uint16_t kFlagInterruptEnable = 0x0200;

std::uint16_t ReadFlags();             // PUSHF
void WriteFlags(std::uint16_t flags);  // POPF
void DisableInterrupts();              // CLI
void EnableInterrupts();               // STI
void Halt();                           // HLT: until the next interrupt

}  // namespace pc
