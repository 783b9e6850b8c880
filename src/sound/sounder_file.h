#pragma once
// sounder.txt, by its bare name in the current directory: one ASCII digit,
// the output device, with no line end.

#include <cstdint>

// OutputDevice = the first byte - 0x30; unchanged when the file cannot be opened.
void SounderRead();
// Creates or empties the file and writes the device's digit; nothing, and no
// message, when it cannot be created.
void SounderWrite(std::int16_t device);
// The same, in directory ("C:\DIR", "C:" for a root; empty: the current
// one), so that the choice lands where start-up reads it whatever directory
// is current.
void SounderWriteIn(const char* directory, std::int16_t device);
