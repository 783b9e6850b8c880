#pragma once
// Port I/O as the program does it (IN and OUT instructions).

#include <cstdint>

namespace pc {

void OutPort(std::uint16_t port, std::uint8_t value);
std::uint8_t InPort(std::uint16_t port);
// The short delay between two accesses to the same device.
void IoDelay();

}  // namespace pc
