#pragma once
// What start-up asks of the machine before it changes anything.

#include <cstdint>

std::int16_t DosMajorVersion();
std::int16_t CpuIs286OrLater();
std::int16_t SaveVideoMode();
// Ends the program itself when the adapter or its best mode will not do.
std::int16_t EnterGraphicsMode(std::int16_t mode);
void RestoreVideoState(std::int16_t mode);
