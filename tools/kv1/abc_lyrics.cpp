#include "abc_lyrics.h"

#include <optional>
#include <utility>

#include "abc_text.h"

namespace kv1tool {

void Lyrics::line(const std::string& value, bool continued, WrittenBody& written,
                  const std::function<void(const std::string&, int)>& leave_out) {
  if (!continued) {
    skip_ = notes_.empty();
    if (skip_) {
      // A second verse under the same notes.
      leave_out("w: verses past the first", 1);
      return;
    }
    block_ = std::move(notes_);
    notes_.clear();
    next_ = 0;
  }
  if (skip_) return;
  int bar_of_last = -1;  // the bar of the note the last syllable or skip took
  bool past = false;
  auto take = [&](int column) -> std::optional<std::size_t> {
    if (next_ >= block_.size()) {
      if (!past) leave_out("syllables past the last note", column);
      past = true;
      return std::nullopt;
    }
    bar_of_last = block_[next_].bar;
    return block_[next_++].event;
  };
  auto attach = [&](const std::string& syllable, int column) {
    if (const auto e = take(column)) written[*e].event.syllable = syllable;
  };
  std::string syllable;
  int start = 0;
  const std::size_t offset = 2;  // after "w:"
  auto flush = [&](bool hyphen) {
    if (!syllable.empty()) attach(hyphen ? syllable + "-" : syllable, start);
    syllable.clear();
  };
  const std::string text = Uncommented(value);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const int column = static_cast<int>(i + offset) + 1;
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '-') {
      if (syllable.empty()) start = column;
      syllable += '-';
      ++i;
    } else if (c == ' ' || c == '\t') {
      flush(false);
    } else if (c == '-') {
      if (syllable.empty()) take(column);  // a note with no syllable of its own
      flush(true);
    } else if (c == '_' || c == '*') {
      flush(false);
      take(column);
    } else if (c == '|') {
      // On to the next bar: the notes left in the bar of the last syllable
      // go without.
      flush(false);
      while (next_ < block_.size() && block_[next_].bar == bar_of_last) {
        ++next_;
      }
    } else if (c == '~') {
      if (syllable.empty()) start = column;
      syllable += ' ';
    } else if (c == '\\' && i + 1 == text.size()) {
      // continued on the next w: line
    } else {
      if (syllable.empty()) start = column;
      syllable += c;
    }
  }
  flush(false);
}

}  // namespace kv1tool
