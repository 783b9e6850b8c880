#pragma once
// The words under the notes: each w: line, with its +: lines, gives its
// syllables to the notes written since the last w: line, one a note.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "abc_repeats.h"

namespace kv1tool {

class Lyrics {
 public:
  // A note of the written body that a syllable may go under.
  void note(std::size_t event, int bar) { notes_.push_back({event, bar}); }

  // A w: line, or its continuation; what cannot be held is given to
  // leave_out with its column.
  void line(const std::string& value, bool continued, WrittenBody& written,
            const std::function<void(const std::string&, int)>& leave_out);

 private:
  struct LyricNote {
    std::size_t event = 0;
    int bar = 0;
  };

  std::vector<LyricNote> notes_;
  std::vector<LyricNote> block_;  // the notes the w: line and its +: lines take
  std::size_t next_ = 0;
  bool skip_ = false;
};

}  // namespace kv1tool
