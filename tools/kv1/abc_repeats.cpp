/*
 * Turns a written ABC body into the flat run of events that sounds. PlayedOutInParts splits the
 * body at its part labels and plays the stretches separately through PlayedOut, which first
 * settles where repeats begin and then walks the marks, jumping back as they ask. Both add events
 * through Append, which drops surplus bar lines and bounds the length. PartOrder builds the kind
 * of letter string that PlayedOutInParts follows, and UntieWhatIsNotTied needs events already
 * played out, since a jump can change which note comes next.
 */
#include "abc_repeats.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "abc_number.h"
#include "abc_text.h"

namespace kv1tool {
namespace {

// Events of a tune with its repeats played.
constexpr std::size_t kMostPlayedEvents = 1000000;

bool InList(const std::vector<int>& passes, int pass) {
  return std::find(passes.begin(), passes.end(), pass) != passes.end();
}

// A bar line right after another, or before any music, plays as nothing.
void Append(std::vector<AbcEvent>& played, const AbcEvent& e, const SourcePlace& end) {
  if (e.kind == AbcEvent::Kind::kBar &&
      (played.empty() || played.back().kind == AbcEvent::Kind::kBar)) {
    return;
  }
  played.push_back(e);
  if (played.size() > kMostPlayedEvents) {
    throw AbcRefusal(end, "the tune played out is far longer than any song");
  }
}

}  // namespace

std::vector<AbcEvent> PlayedOut(const WrittenBody& written, const SourcePlace& end) {
  // A copy, because the first loop rewrites marks while the written body stays as it is.
  std::vector<Written::Mark> marks;
  for (const Written& w : written) marks.push_back(w.mark);
  // A :| with no |: before it: the one before it starts its repeat too.
  bool start_at_beginning = false;
  bool open = false;
  std::optional<std::size_t> last_end;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i] == Written::Mark::kStart) open = true;
    if (marks[i] == Written::Mark::kBoth) {
      if (!open && !last_end) start_at_beginning = true;
      open = true;
      last_end = i;
    }
    if (marks[i] == Written::Mark::kEnd) {
      if (!open) {
        if (last_end) {
          // In A :| B :| the first :| becomes a ::, ending A and starting B, so the tune plays A A
          // B B.
          marks[*last_end] = Written::Mark::kBoth;
        } else {
          start_at_beginning = true;
        }
      }
      open = false;
      last_end = i;
    }
  }
  std::vector<AbcEvent> played;
  std::size_t start = 0;
  bool expect = start_at_beginning;
  int pass = 1;
  int most_passes = 2;
  for (std::size_t j = 0; j < written.size(); ++j) {
    const Written& w = written[j];
    switch (marks[j]) {
      case Written::Mark::kNone:
        Append(played, w.event, end);
        break;
      case Written::Mark::kStart:
        start = j + 1;
        expect = true;
        pass = 1;
        most_passes = 2;
        break;
      case Written::Mark::kEnd:
        if (pass == 1 ? expect : pass < most_passes) {
          ++pass;
          expect = false;
          // With start at 0 this wraps round, and the loop's ++j brings it back to 0.
          j = start - 1;
        }
        break;
      case Written::Mark::kBoth:
        if (pass > 1 || !expect) {
          start = j + 1;
          expect = true;
          pass = 1;
          most_passes = 2;
        } else {
          ++pass;
          j = start - 1;
        }
        break;
      case Written::Mark::kSection:
      case Written::Mark::kPart:
        break;
      case Written::Mark::kEnding:
        if (!InList(w.passes, pass)) {
          // Skipped to the end of its section, which then counts as met.
          std::size_t k = j + 1;
          // A :: does not stop the skip: in |: A |1 B :|2 C :| the first :| has become one, and
          // stopping there on pass 2 would set the pass back to 1 and miss ending 2.
          while (k < written.size() && marks[k] != Written::Mark::kEnd &&
                 marks[k] != Written::Mark::kStart && marks[k] != Written::Mark::kSection &&
                 marks[k] != Written::Mark::kPart && marks[k] != Written::Mark::kEnding) {
            ++k;
          }
          j = k - 1;
        } else if (most_passes < 4) {
          // An ending played on pass 2 lets a later :| go back for pass 3. The limit stops growing
          // at 4, so there is no fifth pass.
          most_passes = pass + 1;
        }
        break;
    }
  }
  return played;
}

std::vector<AbcEvent> PlayedOutInParts(const WrittenBody& written, const std::string& order,
                                       const SourcePlace& end) {
  bool labelled = false;
  for (const Written& w : written) labelled = labelled || w.mark == Written::Mark::kPart;
  if (!labelled || order.size() < 2) return PlayedOut(written, end);
  std::map<char, WrittenBody> parts;
  WrittenBody intro;
  WrittenBody* into = &intro;
  for (const Written& w : written) {
    if (w.mark == Written::Mark::kPart) {
      // A label met again adds to the same part. The pointer stays valid because a map does not
      // move its elements when it grows.
      into = &parts[w.part];
      continue;
    }
    into->push_back(w);
  }
  std::vector<AbcEvent> played = PlayedOut(intro, end);
  for (char p : order) {
    const auto part = parts.find(p);
    if (part == parts.end()) continue;
    const std::vector<AbcEvent> more = PlayedOut(part->second, end);
    // Appended one by one so that bar lines meeting at a seam become one and the length limit
    // covers all parts together.
    for (const AbcEvent& e : more) Append(played, e, end);
  }
  return played;
}

void UntieWhatIsNotTied(std::vector<AbcEvent>& events) {
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (!events[i].tied_to_next) continue;
    std::size_t k = i + 1;
    while (k < events.size() && events[k].kind == AbcEvent::Kind::kBar) ++k;
    // Bar lines are passed over; a rest, another key or the end of the events breaks the tie.
    if (k == events.size() || events[k].kind != AbcEvent::Kind::kNote ||
        events[k].key != events[i].key) {
      events[i].tied_to_next = false;
    }
  }
}

std::string PartOrder(const std::string& value) {
  // One string for each open bracket above the result at the bottom; `last` is what a following
  // number repeats.
  std::vector<std::string> stack(1);
  std::string last;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (std::isupper(static_cast<unsigned char>(c))) {
      last = std::string(1, c);
      stack.back() += last;
    } else if (c == '(') {
      stack.emplace_back();
      last.clear();
    } else if (c == ')' && stack.size() > 1) {
      last = stack.back();
      stack.pop_back();
      stack.back() += last;
    } else if (IsDigitChar(c)) {
      std::size_t j = i;
      const auto n = WholeUpTo(DigitsAt(value, j), 100);
      i = j - 1;
      // One copy is already there, so A3 adds two and A0 or A1 none. Size is tested before each
      // copy, so the last may pass 1000.
      for (long long k = 1; n && k < *n && stack.back().size() < 1000; ++k) stack.back() += last;
      last.clear();
    }
  }
  return stack.front();
}

}  // namespace kv1tool
