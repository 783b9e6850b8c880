#pragma once
// The song in memory: one sorted, doubly linked list of elements between a
// head and a tail sentinel, plus the song globals and the lyric lines.

#include <cstdint>

#include "kv1/record.h"

// The eleven words of a song file record, then the links.
struct SongElement : kv1::Record {
  SongElement* next = nullptr;
  SongElement* prev = nullptr;
};

inline constexpr std::int16_t PageLimit = kv1::kLastPage;
inline constexpr int kLyricLineCount = kv1::kLyricLines;
inline constexpr int kLyricLineBytes = kv1::kLyricLineBytes;
inline constexpr int kSongPathBytes = 14;

// Head sentinel of the loaded song; null while none is loaded.
extern SongElement* SongHead;
// Record buffer of the readers and search key of SongFindBefore; allocated
// by whoever needs it first and kept for the life of the program.
extern SongElement* SongScratch;

extern std::int16_t CurrentPage;
extern std::int16_t SongTempo;
extern char SongPath[kSongPathBytes];
// Line (page - 1) * 3 + (staff - 1) lies under that staff.
extern char LyricLines[kLyricLineCount][kLyricLineBytes];
extern std::int16_t FixedPageFlag;

// page * 128 + staff * 32 + column, where the column comes from x.
std::int16_t SortKey(const SongElement* element);
// The element after which one with key's page, staff and x belongs, walking
// from start (never comparing start itself); null when start is null.
SongElement* SongFindBefore(const SongElement* key, SongElement* start);
// Copies the record's eleven words into the list of head (creating the list
// when head is null); the element that now holds them, or null.
SongElement* SongInsert(const SongElement* record, SongElement* head);
// Releases the whole list; SongHead becomes null. SongScratch stays.
void SongClear();
// 1 when another staff follows the element's staff before the song ends.
std::int16_t HasFollowingStaff(const SongElement* element);
// Every lyric line back to " ".
void LyricsClear();
// Allocates SongScratch if it does not exist yet; 0 when that fails.
std::int16_t SongScratchEnsure();
