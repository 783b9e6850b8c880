/*
 * Builds a song file in memory as one run of bytes, then writes it out in a single call.
 * SongFileBytes fixes the order: head record, the song's records, tail record, lyric block.
 * AppendRecord writes each record low byte first, whatever the host's own byte order.
 */
#include "kv1/writer.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace kv1 {

void AppendRecord(Bytes& bytes, const Record& r, std::uint32_t link) {
  for (int i = 0; i < kRecordWords; ++i) {
    // Made unsigned so that the shift brings in no sign bits: -2 becomes 0xFFFE and is stored as
    // FE, FF.
    const auto value = static_cast<std::uint16_t>(WordOf(r, i));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(link >> (8 * i)));
}

Bytes LyricBlock(const std::vector<std::string>& lyrics) {
  Bytes bytes;
  for (int k = 0; k < kLyricLines; ++k) {
    const std::string text = k < static_cast<int>(lyrics.size()) ? lyrics[k] : " ";
    // A line that filled all its bytes would leave no zero after the text, so 79 characters is the
    // longest accepted.
    if (text.size() >= kLyricLineBytes) throw std::invalid_argument("lyric line too long");
    Bytes line(kLyricLineBytes, 0);
    std::copy(text.begin(), text.end(), line.begin());
    bytes.insert(bytes.end(), line.begin(), line.end());
  }
  return bytes;
}

Bytes SongFileBytes(const Song& song) {
  Bytes bytes;
  Record head;
  head.tempo = song.tempo;
  AppendRecord(bytes, head);
  for (const Record& r : song.records) AppendRecord(bytes, r);
  Record tail;
  tail.page = kTailPage;
  AppendRecord(bytes, tail, 0);
  const Bytes lyrics = LyricBlock(song.lyrics);
  bytes.insert(bytes.end(), lyrics.begin(), lyrics.end());
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open also ends here, since writing to a failed stream does nothing and leaves it
  // failed.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Record RecordAt(int page, int staff, int x, int y, int glyph) {
  Record r;
  r.page = static_cast<std::int16_t>(page);
  r.staff = static_cast<std::int16_t>(staff);
  r.x = static_cast<std::int16_t>(x);
  r.y = static_cast<std::int16_t>(y);
  r.glyph = static_cast<std::int16_t>(glyph);
  r.tempo = 120;
  return r;
}

}  // namespace kv1
