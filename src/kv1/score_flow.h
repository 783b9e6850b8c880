#pragma once
// A melody laid out on staves and pages as a person writing a song would:
// each staff opens with its clef and key signature, notes stand apart by
// their length, a staff is full when the next bar would not fit (a bar too
// long for any staff is broken where it runs out), three staves make a page,
// and each syllable of the lyrics stands under its note.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kv1/score_layout.h"
#include "kv1/writer.h"

namespace kv1 {

// One item of the melody, with a syllable for a note, and where it came from
// (the caller's own number, handed back when the item is refused).
struct FlowItem {
  ScoreItem item;
  std::string syllable;
  std::size_t source = 0;
};

struct FlowOptions {
  Clef clef = Clef::kTreble;  // to the first clef item, which starts a staff of its clef
  // Each staff takes the first of treble, bass and treble with an 8 below
  // that shows all its notes; the notes' steps then count from C0, not from
  // the bottom line.
  bool clef_per_staff = false;
  int key = 0;
  int tempo = 120;
  // Width of a lyric text in design units; by default 8 a character.
  std::function<int(std::string_view)> text_width;
};

class FlowRefusal : public std::runtime_error {
 public:
  FlowRefusal(std::size_t source, const std::string& why)
      : std::runtime_error(why), source_(source) {}
  std::size_t source() const { return source_; }

 private:
  std::size_t source_ = 0;
};

// The melody as consecutive songs of at most kLastPage pages each; throws
// FlowRefusal for an item that cannot be placed or lyrics longer than their
// line holds. first_sources, when given, receives the source of each
// song's first item.
std::vector<Song> LayOutFlowSongs(const std::vector<FlowItem>& items, const FlowOptions& options,
                                  std::vector<std::size_t>* first_sources = nullptr);

}  // namespace kv1
