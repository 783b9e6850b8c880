#pragma once
// An ABC file as a book of tunes: each tune from its X: line to the blank
// line that ends it, with the book's header fields, which apply to every
// tune. A file with no X: line is one tune.

#include <optional>
#include <string>
#include <vector>

namespace kv1tool {

struct NumberedLine {
  int number = 0;    // from 1
  std::string text;  // without its line end
};

struct BookTune {
  std::optional<long long> x;             // its X: number; none for a file of one tune without X:
  int line = 1;                           // where the tune starts
  std::vector<NumberedLine> file_header;  // the book's header lines
  std::vector<NumberedLine> lines;        // the tune's own lines
};

std::vector<BookTune> SplitTuneBook(const std::string& text);

// The number an X: line gives, if it gives one.
std::optional<long long> TuneNumberOf(const std::string& line);

}  // namespace kv1tool
