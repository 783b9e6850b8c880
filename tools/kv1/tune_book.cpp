/*
 * Cuts ABC text into numbered lines and groups them into tunes. Whatever stands before the first
 * X: line is searched for a book header, which is then copied into every tune so that each can be
 * read alone. Line numbers count through the whole text, so they still point into the book after
 * the split.
 */
#include "tune_book.h"

#include <cctype>

#include "abc_text.h"
#include "host/whole_number.h"

namespace kv1tool {
namespace {

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

bool IsField(const std::string& line) {
  return line.size() >= 2 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ':';
}

bool StartsTune(const std::string& line) { return line.rfind("X:", 0) == 0; }

std::vector<NumberedLine> LinesOf(const std::string& text) {
  std::vector<NumberedLine> lines;
  std::size_t start = 0;
  int number = 1;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Takes off the carriage return of CRLF text, so that a blank line still tests as blank.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({number++, std::move(line)});
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::optional<long long> TuneNumberOf(const std::string& line) {
  if (!StartsTune(line)) return std::nullopt;
  return host::WholeNumber<long long>(Trim(Uncommented(line.substr(2))));
}

std::vector<BookTune> SplitTuneBook(const std::string& text) {
  const std::vector<NumberedLine> lines = LinesOf(text);
  std::size_t first_tune = 0;
  while (first_tune < lines.size() && !StartsTune(lines[first_tune].text)) ++first_tune;
  // Text without an X: line, even empty text, gives one tune holding all its lines, with no
  // number.
  if (first_tune == lines.size()) {
    BookTune only;
    only.lines = lines;
    return {only};
  }
  // The book's header: its first block of lines, when that holds a field.
  std::vector<NumberedLine> header;
  std::size_t i = 0;
  while (i < first_tune && IsBlank(lines[i].text)) ++i;
  bool has_field = false;
  for (std::size_t j = i; j < first_tune && !IsBlank(lines[j].text); ++j) {
    header.push_back(lines[j]);
    has_field = has_field || IsField(lines[j].text);
  }
  // Plain text before the tunes, without a field such as "M:4/4", is no header.
  if (!has_field) header.clear();

  std::vector<BookTune> tunes;
  for (std::size_t n = first_tune; n < lines.size();) {
    if (!StartsTune(lines[n].text)) {
      ++n;  // free text between tunes
      continue;
    }
    BookTune tune;
    tune.x = TuneNumberOf(lines[n].text);
    tune.line = lines[n].number;
    tune.file_header = header;
    tune.lines.push_back(lines[n++]);
    // An X: line ends a tune even without a blank line before it, and the outer loop then starts
    // the next there.
    while (n < lines.size() && !IsBlank(lines[n].text) && !StartsTune(lines[n].text)) {
      tune.lines.push_back(lines[n++]);
    }
    tunes.push_back(std::move(tune));
  }
  return tunes;
}

}  // namespace kv1tool
