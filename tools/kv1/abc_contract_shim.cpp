/*
 * Reads one tune of a book with the one-tune reader, then turns its events into the items that
 * score layout takes. ReadAbcTune moves each event's place from the joined text to the file, and
 * FlowOfTune relies on that when it refuses an event by its place. Each item carries the index of
 * its event, so tune.events must stay in the same order while the items are in use.
 */
#include "abc_contract_shim.h"

#include "abc_import.h"
#include "song_writing.h"

namespace kv1tool {
namespace {

// A note of fewer ticks ends as soon as it starts.
constexpr int kShortestNoteTicks = 2;

[[noreturn]] void Refuse(const AbcTune& tune, std::size_t event, const std::string& why) {
  throw AbcRefusal(tune.events[event].at, why);
}

}  // namespace

ShimTune ReadAbcTune(const BookTune& tune, const AbcOptions& options) {
  if (options.voice || options.transpose != 0) {
    throw AbcRefusal({tune.line, 1}, "--voice and --transpose need the reader of voices");
  }
  // The book's header, then the tune, as one text; its line numbers map
  // back to the file's.
  std::vector<int> file_line;
  std::string text;
  for (const auto* part : {&tune.file_header, &tune.lines}) {
    for (const NumberedLine& l : *part) {
      file_line.push_back(l.number);
      text += l.text + "\n";
    }
  }
  auto in_file = [&](SourcePlace at) {
    const bool inside = at.line >= 1 && at.line <= static_cast<int>(file_line.size());
    at.line = inside ? file_line[at.line - 1] : tune.line;
    return at;
  };
  ShimTune read;
  try {
    // Assigns the base part only, so left_out stays empty.
    static_cast<AbcTune&>(read) = ReadAbc(text);
  } catch (const AbcRefusal& refusal) {
    throw AbcRefusal(in_file(refusal.at()), WhyOf(refusal));
  }
  for (AbcEvent& e : read.events) e.at = in_file(e.at);
  return read;
}

AbcFlow FlowOfTune(const AbcTune& tune, std::function<int(std::string_view)> text_width) {
  AbcFlow flow;
  flow.options.clef = tune.clef;
  flow.options.key = KeyIndexOfSharps(tune.sharps);
  flow.options.tempo = tune.tempo;
  flow.options.text_width = std::move(text_width);
  std::vector<kv1::FlowItem>& items = flow.items;
  const int bottom = kv1::BottomLineStep(tune.clef);
  bool tied_from_before = false;
  // Tests each written length on its own, so a long note can be refused for one short piece of it.
  auto check_ticks = [&](std::size_t i, int units, int least) {
    if (kv1::TicksOfUnits(units, tune.tempo) < least) {
      Refuse(tune, i, "at this tempo the note is too short for the player to sound");
    }
  };
  for (std::size_t i = 0; i < tune.events.size(); ++i) {
    const AbcEvent& e = tune.events[i];
    switch (e.kind) {
      case AbcEvent::Kind::kBar:
        items.push_back({kv1::BarItem(), "", i});
        break;
      case AbcEvent::Kind::kRest: {
        const auto lengths = LengthsOf(e.units);
        if (lengths.empty()) Refuse(tune, i, "a length no rest of the player has");
        for (kv1::Length l : lengths) {
          check_ticks(i, kv1::UnitsOf(l), 1);
          items.push_back({kv1::RestItem(l), "", i});
        }
        break;
      }
      case AbcEvent::Kind::kNote: {
        const int step = e.step - bottom;
        if (e.triplet != 0) {
          if (!IsSingleLength(e.units)) {
            Refuse(tune, i, "a triplet note of a length the player has not");
          }
          // Three triplet notes fill the time of two: a written length of 12 units sounds for 8.
          const int sounds = e.units * 2 / 3;
          check_ticks(i, sounds, kShortestNoteTicks);
          const int group = e.triplet == 1 ? 1 : 3;
          items.push_back(
              {kv1::SpelledNoteItem(step, e.alter, LengthsOf(e.units)[0], group, sounds),
               e.syllable, i});
          break;
        }
        const auto lengths = LengthsOf(e.units);
        if (lengths.empty()) Refuse(tune, i, "a length no note of the player has");
        for (std::size_t k = 0; k < lengths.size(); ++k) {
          const bool to_next = k + 1 < lengths.size() || e.tied_to_next;
          const bool from_before = k > 0 || tied_from_before;
          // 1 ties on to the next note, 2 ends a tie, 0 stands alone. An untied note split into
          // three lengths gets 1, 1, 2, with the syllable on the first only.
          const int group = to_next ? 1 : from_before ? 2 : 0;
          check_ticks(i, kv1::UnitsOf(lengths[k]), kShortestNoteTicks);
          items.push_back({kv1::SpelledNoteItem(step, e.alter, lengths[k], group),
                           k == 0 ? e.syllable : "", i});
        }
        // Bars leave this as it is, so a tie reaches across a bar line.
        tied_from_before = e.tied_to_next;
        break;
      }
    }
  }
  return flow;
}

}  // namespace kv1tool
