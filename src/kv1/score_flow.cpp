#include "kv1/score_flow.h"

#include "kv1/record.h"

namespace kv1 {
namespace {

constexpr int kLyricX = 100;  // where a lyric line starts
constexpr int kStavesPerPage = 3;

using Staff = std::vector<const FlowItem*>;

StaffScore ScoreOf(const Staff& staff, const FlowOptions& options) {
  StaffScore score{options.clef, options.key, {}, "", true};
  for (const FlowItem* f : staff) score.items.push_back(f->item);
  return score;
}

bool Fits(const Staff& staff, const FlowOptions& options) {
  try {
    return StaffFits(ScoreOf(staff, options));
  } catch (const LayoutRefusal& refusal) {
    throw FlowRefusal(staff[refusal.item()]->source, refusal.what());
  }
}

// The bars of the melody, each with its closing bar line.
std::vector<Staff> Bars(const std::vector<FlowItem>& items) {
  std::vector<Staff> bars(1);
  for (const FlowItem& f : items) {
    bars.back().push_back(&f);
    if (f.item.kind == ScoreItem::Kind::kBar) bars.emplace_back();
  }
  if (bars.back().empty()) bars.pop_back();
  return bars;
}

std::vector<Staff> Staves(const std::vector<FlowItem>& items, const FlowOptions& options) {
  std::vector<Staff> staves;
  Staff current;
  auto close = [&] {
    if (!current.empty()) staves.push_back(current);
    current.clear();
  };
  for (const Staff& bar : Bars(items)) {
    Staff joined = current;
    joined.insert(joined.end(), bar.begin(), bar.end());
    if (Fits(joined, options)) {
      current = joined;
      continue;
    }
    close();
    if (Fits(bar, options)) {
      current = bar;
      continue;
    }
    for (const FlowItem* f : bar) {
      current.push_back(f);
      if (Fits(current, options)) continue;
      current.pop_back();
      close();
      current.push_back(f);
    }
  }
  close();
  return staves;
}

std::string LyricOf(const Staff& staff, const StaffPlacement& placement,
                    const FlowOptions& options) {
  const auto width = [&](const std::string& text) {
    return options.text_width ? options.text_width(text) : 8 * static_cast<int>(text.size());
  };
  std::string text;
  for (std::size_t i = 0; i < staff.size(); ++i) {
    const std::string& syllable = staff[i]->syllable;
    if (syllable.empty()) continue;
    const int target = placement.x[i] - kLyricX;
    if (!text.empty() && text.back() != ' ') text += ' ';
    while (width(text) < target) text += ' ';
    text += syllable;
    if (text.size() >= kLyricLineBytes) {
      throw FlowRefusal(staff[i]->source, "the lyrics under a staff run past " +
                                              std::to_string(kLyricLineBytes - 1) + " characters");
    }
  }
  return text;
}

}  // namespace

Song LayOutFlow(const std::vector<FlowItem>& items, const FlowOptions& options) {
  const std::vector<Staff> staves = Staves(items, options);
  ScoreWriter writer(options.tempo);
  for (std::size_t k = 0; k < staves.size(); ++k) {
    const int page = static_cast<int>(k) / kStavesPerPage + 1;
    const int number = static_cast<int>(k) % kStavesPerPage + 1;
    if (page > kLastPage) {
      throw FlowRefusal(staves[k].front()->source,
                        "the tune runs past page " + std::to_string(kLastPage));
    }
    StaffScore score = ScoreOf(staves[k], options);
    // The lyric goes where the notes went: lay out once to learn it.
    StaffPlacement placement;
    {
      ScoreWriter probe(options.tempo);
      placement = probe.staff(page, number, score);
    }
    score.lyric = LyricOf(staves[k], placement, options);
    writer.staff(page, number, score);
  }
  return writer.song();
}

}  // namespace kv1
