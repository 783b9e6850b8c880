#pragma once
// Builds KV1 song files from records: a head record, the element records, a
// tail record (page 26) and the 75 lyric lines of 80 bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kv1 {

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

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kRecordBytes = 26;
inline constexpr int kLyricLines = 75;
inline constexpr int kLyricLineBytes = 80;

// A record placed on a page at tempo 120; the other words are 0.
Record RecordAt(int page, int staff, int x, int y, int glyph);

// The 26 bytes of one record; the last four stand where the writer kept its
// in-memory link, which a reader ignores.
void AppendRecord(Bytes& bytes, const Record& record, std::uint32_t link = 0x9A3C0F12);

struct Song {
  std::vector<Record> records;      // between the head and the tail record
  std::vector<std::string> lyrics;  // line k under page k / 3 + 1, staff k % 3 + 1
};

// The whole file. Lines beyond the given lyrics are " ".
Bytes SongFileBytes(const Song& song);
// Just the lyric block.
Bytes LyricBlock(const std::vector<std::string>& lyrics);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace kv1
