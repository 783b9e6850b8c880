#pragma once
// Finding the program's own drive and directory from its path.

#include <cstdint>

inline constexpr int kProgramPathBuffer = 80;

struct ProgramDirectory {
  char path[kProgramPathBuffer] = {};  // "C:\DIR", "C:" for a root
  std::int16_t drive = 0;              // 1 = A; 0 when the path names none
};

// Both walks stay inside the buffer: a path with no '\' leaves it empty,
// one with no ':' names no drive.
ProgramDirectory FindProgramDirectory(const char* program_path);
