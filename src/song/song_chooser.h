#pragma once
// The song chooser of OPEN and PLAY MANY: the song files of a directory in a
// box, twelve names at a time, with a pointer; the directory line on top
// takes a new drive and directory.

#include <cstdint>

inline constexpr std::int16_t kChooserOpen = 0;
inline constexpr std::int16_t kChooserPlayMany = 1;

// 1 when OPEN found the chosen file, when the user left with Escape, or when
// Escape stopped a song of PLAY MANY; otherwise 0.
std::int16_t SongChooser(std::int16_t mode);
// Makes a drive current (1 = A), or the previous one again if it cannot.
void SelectDrive(std::int16_t drive);
