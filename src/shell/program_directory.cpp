/*
 * Cuts the program's path down to its directory and works out its drive number.
 */
#include "shell/program_directory.h"

#include <cstring>

ProgramDirectory FindProgramDirectory(const char* program_path) {
  ProgramDirectory result;
  char* buffer = result.path;
  std::strncpy(buffer, program_path, kProgramPathBuffer - 1);
  buffer[kProgramPathBuffer - 1] = '\0';

  // "C:\KIVO\PLAY.EXE" is cut back to and including its last '\', leaving "C:\KIVO"; "C:\PLAY.EXE"
  // leaves "C:".
  int i = static_cast<int>(std::strlen(buffer));
  while (i > 0 && buffer[i] != '\\') buffer[i--] = '\0';
  buffer[i] = '\0';

  while (i > 0 && buffer[i] != ':') --i;
  if (buffer[i] == ':' && i > 0) {
    char letter = buffer[i - 1];
    // 'c' is 99 and becomes 67, 'C', which gives drive 3.
    if (letter > 96) letter = static_cast<char>(letter - 32);
    result.drive = static_cast<std::int16_t>(letter - 'A' + 1);
  }
  return result;
}
