#pragma once
// The song in memory and the song globals.

#include <cstdint>

inline constexpr std::int16_t PageLimit = 25;

extern std::int16_t CurrentPage;
extern std::int16_t SongTempo;
extern char SongPath[80];
extern std::int16_t FixedPageFlag;

// Every lyric line back to blanks.
void LyricsClear();
