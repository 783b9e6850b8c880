#pragma once
// KV1 song files: 26-byte element records between a head and a tail record,
// then 75 lyric lines of 80 bytes. Read only.

#include <cstdint>

#include "pc/services/dos_file.h"

// Modes of SongLoad.
inline constexpr std::int16_t kSongLoadOpen = 0;      // reports problems
inline constexpr std::int16_t kSongLoadPlayMany = 1;  // silent

// Whether the last SongLoad could open its file (a song file or not).
extern std::int16_t SongFileOpened;

// Puts the song of file name (current directory) in place of the one in
// memory: 1 when loaded, 0 when not.
std::int16_t SongLoad(const char* name, std::int16_t mode);
// The lyric block from the stream's current position.
void LyricsRead(pc::DosFile* stream);
// Checks the loaded song's file again, then plays the song.
void PlayCurrentSong();
// PlayCurrentSong's check: 1 when the file of SongPath still holds a third
// element after its head record.
std::int16_t SongFilePlayable();
