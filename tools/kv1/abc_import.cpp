#include "abc_import.h"

#include <fstream>
#include <sstream>

#include "abc_tune.h"
#include "kv1/score_flow.h"
#include "lyric_width.h"
#include "player_session.h"
#include "song_writing.h"

namespace kv1tool {
namespace {

// A note of fewer ticks ends as soon as it starts.
constexpr int kShortestNoteTicks = 2;

class Refused {
 public:
  Refused(const std::filesystem::path& file, const AbcTune& tune) : file_(file), tune_(tune) {}
  [[noreturn]] void at(std::size_t event, const std::string& why) const {
    const SourcePlace p = tune_.events[event].at;
    throw ConvertError(file_.string() + ":" + std::to_string(p.line) + ":" +
                       std::to_string(p.column) + ": " + why);
  }

 private:
  const std::filesystem::path& file_;
  const AbcTune& tune_;
};

std::vector<kv1::FlowItem> FlowOf(const AbcTune& tune, const Refused& refused) {
  std::vector<kv1::FlowItem> items;
  const int bottom = kv1::BottomLineStep(tune.clef);
  bool tied_from_before = false;
  auto check_ticks = [&](std::size_t i, int units, int least) {
    if (kv1::TicksOfUnits(units, tune.tempo) < least) {
      refused.at(i, "at this tempo the note is too short for the player to sound");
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
        if (lengths.empty()) refused.at(i, "a length no rest of the player has");
        for (kv1::Length l : lengths) {
          check_ticks(i, kv1::UnitsOf(l), 1);
          items.push_back({kv1::RestItem(l), "", i});
        }
        break;
      }
      case AbcEvent::Kind::kNote: {
        const int step = e.step - bottom;
        if (e.triplet != 0) {
          if (!IsSingleLength(e.units))
            refused.at(i, "a triplet note of a length the player has not");
          const int sounds = e.units * 2 / 3;
          check_ticks(i, sounds, kShortestNoteTicks);
          const int group = e.triplet == 1 ? 1 : 3;
          items.push_back(
              {kv1::SpelledNoteItem(step, e.alter, LengthsOf(e.units)[0], group, sounds),
               e.syllable, i});
          break;
        }
        const auto lengths = LengthsOf(e.units);
        if (lengths.empty()) refused.at(i, "a length no note of the player has");
        for (std::size_t k = 0; k < lengths.size(); ++k) {
          const bool to_next = k + 1 < lengths.size() || e.tied_to_next;
          const bool from_before = k > 0 || tied_from_before;
          const int group = to_next ? 1 : from_before ? 2 : 0;
          check_ticks(i, kv1::UnitsOf(lengths[k]), kShortestNoteTicks);
          items.push_back({kv1::SpelledNoteItem(step, e.alter, lengths[k], group),
                           k == 0 ? e.syllable : "", i});
        }
        tied_from_before = e.tied_to_next;
        break;
      }
    }
  }
  return items;
}

}  // namespace

void ImportAbc(const std::filesystem::path& abc, const std::filesystem::path& song,
               const std::filesystem::path& fonts) {
  std::ifstream in(abc, std::ios::binary);
  if (!in) throw ConvertError(abc.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  AbcTune tune;
  try {
    tune = ReadAbc(text.str());
  } catch (const AbcRefusal& refusal) {
    throw ConvertError(abc.string() + ":" + refusal.what());
  }
  const Refused refused(abc, tune);
  kv1::FlowOptions options;
  options.clef = tune.clef;
  options.key = KeyIndexOfSharps(tune.sharps);
  options.tempo = tune.tempo;
  options.text_width = LyricTextWidth(fonts);
  const std::vector<kv1::FlowItem> items = FlowOf(tune, refused);
  kv1::Song laid;
  try {
    laid = kv1::LayOutFlow(items, options);
  } catch (const kv1::FlowRefusal& refusal) {
    refused.at(refusal.source(), refusal.what());
  }
  WriteSong(song, laid, tune.title.empty() ? "an ABC tune" : "\"" + tune.title + "\"");
}

}  // namespace kv1tool
