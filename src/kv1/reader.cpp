/*
 * Reads fixed-size records and lyric lines, and latches at_end_ on a short read until rewound is
 * called.
 */
#include "kv1/reader.h"

#include <cstdint>
#include <cstring>

namespace kv1 {

bool Reader::next_record(Record& record) {
  std::uint8_t bytes[kRecordBytes] = {};
  const std::size_t got = source_.read(bytes, kRecordBytes);
  if (got < kRecordBytes) at_end_ = true;
  DecodeRecord(bytes, got, record);
  return got == kRecordBytes;
}

bool Reader::next_lyric_line(char (&line)[kLyricLineBytes]) {
  if (at_end_) return false;
  // Read into a local buffer first, so that a cut-off line never reaches the caller's.
  char bytes[kLyricLineBytes];
  if (source_.read(bytes, kLyricLineBytes) < kLyricLineBytes) {
    at_end_ = true;
    return false;
  }
  std::memcpy(line, bytes, kLyricLineBytes);
  return true;
}

}  // namespace kv1
