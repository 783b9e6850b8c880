#pragma once
// The playback engine: plays the loaded song from its first element to its
// last on the selected output device, turning the score a staff at a time
// ahead of the music. Escape stops it.

#include <cstdint>

struct SongElement;

// A mark is this much added to an element's mark word.
inline constexpr std::int16_t kSongMark = 4096;

// The last character read from the keyboard while playing: 27 when Escape
// stopped the song, 0 when no key was pressed. With no song loaded it returns
// 0 at once and draws nothing.
std::uint8_t SongPlay();

// Takes every mark off the song.
void ClearMarks();
// Marks the longest element of every run of one staff number (staff 2 and
// staff 1 of page 1 excepted): the redraws of the screen happen during it.
void PlaceMarks();
std::int16_t IsMarked(const SongElement* element);
