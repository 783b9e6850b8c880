#pragma once
// Writes KV1 song files: a head record, the element records, a tail record
// and the 75 lyric lines of 80 bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kv1/record.h"

namespace kv1 {

using Bytes = std::vector<std::uint8_t>;

// A record placed on a page at tempo 120; the other words are 0.
Record RecordAt(int page, int staff, int x, int y, int glyph);

// The 26 bytes of one record; the last four stand where the writer kept its
// in-memory link, which a reader ignores.
void AppendRecord(Bytes& bytes, const Record& record, std::uint32_t link = 0x9A3C0F12);

struct Song {
  std::vector<Record> records;      // between the head and the tail record
  std::vector<std::string> lyrics;  // line k under page k / 3 + 1, staff k % 3 + 1
  std::int16_t tempo = 0;           // the head record's tempo word
};

// The whole file. Lines beyond the given lyrics are " ".
Bytes SongFileBytes(const Song& song);
// Just the lyric block; a line of 80 characters or more is refused.
Bytes LyricBlock(const std::vector<std::string>& lyrics);

// Throws std::runtime_error when the file cannot be written.
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace kv1
