#pragma once
// Reads a KV1 song file's records and lyric lines from a byte source, with
// the end-of-file rule of buffered stream reads: a read that cannot be served
// in full sets the end indicator, and every reading loop stops on it.

#include <cstddef>

#include "kv1/record.h"

namespace kv1 {

// Where the bytes come from: a read gives as many as it could, up to `bytes`.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(void* buffer, std::size_t bytes) = 0;
};

class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

  // The next record into `record`, as many words as arrived; true for a
  // whole one.
  bool next_record(Record& record);
  // The next lyric line into `line`; false, with `line` untouched, at the
  // end or when the line was cut off by it.
  bool next_lyric_line(char (&line)[kLyricLineBytes]);

  bool at_end() const { return at_end_; }
  // The source went back to its start: the end indicator clears.
  void rewound() { at_end_ = false; }

 private:
  ByteSource& source_;
  bool at_end_ = false;
};

}  // namespace kv1
