#pragma once
// The KV1 song file's element record: eleven signed 16-bit little-endian
// words, then four bytes where the writer kept its in-memory link. A file is
// a head record, the element records, a tail record and the lyric block.

#include <cstddef>
#include <cstdint>

namespace kv1 {

inline constexpr int kRecordWords = 11;
inline constexpr int kRecordBytes = 26;
inline constexpr int kLyricLines = 75;
inline constexpr int kLyricLineBytes = 80;
// Elements stand on pages 1 to kLastPage; the tail record's page is one more.
inline constexpr std::int16_t kLastPage = 25;
inline constexpr std::int16_t kTailPage = kLastPage + 1;

struct Record {
  std::int16_t page = 0;
  std::int16_t staff = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::int16_t glyph = 0;
  std::int16_t group = 0;
  std::int16_t extra = 0;
  std::int16_t tempo = 0;
  std::int16_t mark = 0;
  std::int16_t pitch = 0;
  std::int16_t ticks = 0;
};

// Word i (0 to 10) in file order.
std::int16_t& WordOf(Record& record, int i);
std::int16_t WordOf(const Record& record, int i);

// The head record marks a song file: its page, staff and x are 0, whatever
// the other words hold.
bool IsHeadRecord(const Record& record);

// The words of a record whose first `count` bytes are in `bytes`; words not
// wholly among them keep their values.
void DecodeRecord(const std::uint8_t* bytes, std::size_t count, Record& record);

}  // namespace kv1
