#pragma once
// DOS services as the program reaches them (interrupt 0x21 and the run-time
// library calls built on it).

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// AX = 0x3000: major version in the low byte, minor in the high byte.
std::uint16_t DosGetVersion();

// Current drive, 1 = A. Changing to a drive that does not exist fails (-1).
int DosGetDrive();
int DosSetDrive(int drive);

// Like getcwd: "C:\DIR\SUB" into buffer (at most size - 1 characters and the
// NUL); null when it does not fit.
char* DosGetCurrentDirectory(char* buffer, int size);
// Like chdir: 0 on success, -1 when the directory does not exist.
int DosChangeDirectory(const char* path);

// Standard output: to the process's standard output and, through the BIOS
// teletype, onto the screen.
void DosWriteStdout(std::string_view text);
void DosPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the program with an exit code (AH = 0x4C).
[[noreturn]] void DosExit(int code);

}  // namespace pc
