#pragma once
// The body as written, with its repeat marks, endings and part labels, and
// the playing-out of it in the order abc2midi sounds it.

#include <string>
#include <vector>

#include "abc_tune.h"

namespace kv1tool {

// The body as written, before its repeats and parts are played out.
struct Written {
  enum class Mark { kNone, kStart, kEnd, kBoth, kSection, kEnding, kPart };
  Mark mark = Mark::kNone;
  AbcEvent event;           // kNone
  std::vector<int> passes;  // kEnding: the passes it plays on
  char part = 0;            // kPart
};
using WrittenBody = std::vector<Written>;

// The events of a stretch of music in the order abc2midi plays them: a
// repeat goes back to its |:, or without one to the last :| or the start;
// an ending plays on the passes it names and is skipped on the others.
// Refused at `end` when it plays out far longer than any song.
std::vector<AbcEvent> PlayedOut(const WrittenBody& written, const SourcePlace& end);

// The whole body: by the order of parts when the body labels its parts,
// else as written.
std::vector<AbcEvent> PlayedOutInParts(const WrittenBody& written, const std::string& parts,
                                       const SourcePlace& end);

// A tie holds only over notes of one pitch that follow each other as played.
void UntieWhatIsNotTied(std::vector<AbcEvent>& events);

// The order of the parts a header's P: gives: A2B is AAB, (AB)2 is ABAB.
std::string PartOrder(const std::string& value);

}  // namespace kv1tool
