#pragma once
// The run-time library's buffered files over DOS (fopen and friends). Names
// are DOS paths, resolved against the current drive and directory.

#include <cstddef>

namespace pc {

struct DosFile;

// Modes as fopen takes them: "r", "w", "rb", "wb", ...; null when it fails.
DosFile* DosOpen(const char* dos_path, const char* mode);
int DosClose(DosFile* file);
// EOF (-1) at the end.
int DosGetc(DosFile* file);
int DosPutc(int c, DosFile* file);
std::size_t DosRead(void* buffer, std::size_t size, std::size_t count, DosFile* file);
// Like fseek with SEEK_SET; 0 on success.
int DosSeek(DosFile* file, long offset);

}  // namespace pc
