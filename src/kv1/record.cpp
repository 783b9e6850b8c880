/*
 * Maps the record's fields to their word order in the file and decodes them from bytes.
 */
#include "kv1/record.h"

namespace kv1 {

std::int16_t& WordOf(Record& r, int i) {
  std::int16_t* words[kRecordWords] = {&r.page,  &r.staff, &r.x,    &r.y,     &r.glyph, &r.group,
                                       &r.extra, &r.tempo, &r.mark, &r.pitch, &r.ticks};
  return *words[i];
}

std::int16_t WordOf(const Record& r, int i) { return WordOf(const_cast<Record&>(r), i); }

bool IsHeadRecord(const Record& r) { return r.page == 0 && r.staff == 0 && r.x == 0; }

void DecodeRecord(const std::uint8_t* bytes, std::size_t count, Record& record) {
  // Needs both bytes of a word: with a count of 5, words 0 and 1 are set. The link bytes after
  // word 10 are never read.
  for (int i = 0; i < kRecordWords && static_cast<std::size_t>(2 * i + 1) < count; ++i) {
    WordOf(record, i) = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
}

}  // namespace kv1
