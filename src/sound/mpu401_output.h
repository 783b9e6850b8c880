#pragma once
// MIDI out through an MPU-401 compatible interface at ports 0x330 (data)
// and 0x331 (command and status), in UART mode: every byte written to the
// data port goes out on the MIDI cable as it is.

#include <cstdint>

// Sends a command and waits for the acknowledge: 1 when 0xFE was read, 0
// when the interface never became ready for the command or never answered.
std::int16_t MpuCommand(std::uint16_t command);
// 0 when the byte was written, 1 when the interface never became ready (the
// byte is dropped).
std::int16_t MpuWriteData(std::uint16_t byte);
// Enters UART mode; always 1, as an interface already in UART mode does not
// acknowledge the command.
std::int16_t MpuInit();
// Sends the UART-mode command again and leaves the interface in UART mode.
void MpuShutdown();
