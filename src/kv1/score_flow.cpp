#include "kv1/score_flow.h"

#include <algorithm>
#include <optional>

#include "kv1/record.h"

namespace kv1 {
namespace {

constexpr int kLyricX = 100;  // where a lyric line starts
constexpr int kStavesPerPage = 3;

using Staff = std::vector<const FlowItem*>;

// The key in effect at each item, before it, and the clef of the staff it
// would stand on.
class Keys {
 public:
  Keys(const std::vector<FlowItem>& items, int key, Clef clef) : first_(items.data()) {
    for (const FlowItem& f : items) {
      if (f.item.kind == ScoreItem::Kind::kClef) clef = f.item.clef;
      before_.push_back(key);
      clefs_.push_back(clef);
      if (f.item.kind == ScoreItem::Kind::kKey) key = f.item.key;
    }
  }
  // A staff opens with the key of its first item, and a change of key it
  // starts with is in that key already.
  int opening(const Staff& staff) const {
    if (staff.empty()) return 0;
    int key = before_[index(staff.front())];
    for (const FlowItem* f : staff) {
      if (f->item.kind == ScoreItem::Kind::kClef) continue;
      if (f->item.kind != ScoreItem::Kind::kKey) break;
      key = f->item.key;
    }
    return key;
  }
  Clef clef(const Staff& staff) const { return clefs_[index(staff.front())]; }

 private:
  std::size_t index(const FlowItem* f) const { return static_cast<std::size_t>(f - first_); }

  const FlowItem* first_;
  std::vector<int> before_;
  std::vector<Clef> clefs_;
};

bool Shows(const Staff& staff, Clef clef) {
  for (const FlowItem* f : staff) {
    if (f->item.kind != ScoreItem::Kind::kNote) continue;
    const int step = f->item.step - BottomLineStep(clef);
    if (step < kLowestStep || step > kHighestStep) return false;
  }
  return true;
}

// The clef of a staff; none when no clef shows all its notes.
std::optional<Clef> ClefOf(const Staff& staff, const FlowOptions& options, const Keys& keys) {
  if (!options.clef_per_staff) return keys.clef(staff);
  for (Clef clef : {Clef::kTreble, Clef::kBass, Clef::kTrebleOctave}) {
    if (Shows(staff, clef)) return clef;
  }
  return std::nullopt;
}

StaffScore ScoreOf(const Staff& staff, Clef clef, const FlowOptions& options, const Keys& keys) {
  StaffScore score{clef, keys.opening(staff), {}, "", true};
  for (const FlowItem* f : staff) {
    score.items.push_back(f->item);
    if (options.clef_per_staff && f->item.kind == ScoreItem::Kind::kNote) {
      score.items.back().step -= BottomLineStep(clef);
    }
  }
  return score;
}

bool Fits(const Staff& staff, const FlowOptions& options, const Keys& keys) {
  const std::optional<Clef> clef = ClefOf(staff, options, keys);
  if (!clef) {
    if (staff.size() == 1) throw FlowRefusal(staff[0]->source, "a note no clef can show");
    return false;
  }
  try {
    return StaffFits(ScoreOf(staff, *clef, options, keys));
  } catch (const LayoutRefusal& refusal) {
    throw FlowRefusal(staff[refusal.item()]->source, refusal.what());
  }
}

// The bars of the melody, each with its closing bar line; a change of clef
// starts a piece of its own, which starts a staff.
std::vector<Staff> Bars(const std::vector<FlowItem>& items) {
  std::vector<Staff> bars(1);
  for (const FlowItem& f : items) {
    if (f.item.kind == ScoreItem::Kind::kClef && !bars.back().empty()) bars.emplace_back();
    bars.back().push_back(&f);
    if (f.item.kind == ScoreItem::Kind::kBar) bars.emplace_back();
  }
  if (bars.back().empty()) bars.pop_back();
  return bars;
}

std::vector<Staff> Staves(const std::vector<FlowItem>& items, const FlowOptions& options,
                          const Keys& keys) {
  std::vector<Staff> staves;
  Staff current;
  auto close = [&] {
    if (!current.empty()) staves.push_back(current);
    current.clear();
  };
  for (const Staff& bar : Bars(items)) {
    if (bar.front()->item.kind == ScoreItem::Kind::kClef) close();
    Staff joined = current;
    joined.insert(joined.end(), bar.begin(), bar.end());
    if (Fits(joined, options, keys)) {
      current = joined;
      continue;
    }
    close();
    if (Fits(bar, options, keys)) {
      current = bar;
      continue;
    }
    for (const FlowItem* f : bar) {
      current.push_back(f);
      if (Fits(current, options, keys)) continue;
      current.pop_back();
      close();
      current.push_back(f);
    }
  }
  close();
  return staves;
}

// The syllables with spaces before each until it stands under its note, as
// far as the line's characters reach: when they do not, the syllables move
// closer together, each still after a space.
std::string LyricWithin(const Staff& staff, const StaffPlacement& placement,
                        const std::function<int(const std::string&)>& width, int percent) {
  std::string text;
  for (std::size_t i = 0; i < staff.size(); ++i) {
    const std::string& syllable = staff[i]->syllable;
    if (syllable.empty()) continue;
    const int target = (placement.x[i] - kLyricX) * percent / 100;
    if (!text.empty() && text.back() != ' ') text += ' ';
    while (width(text) < target && text.size() < kLyricLineBytes) text += ' ';
    text += syllable;
  }
  return text;
}

std::string LyricOf(const Staff& staff, const StaffPlacement& placement,
                    const FlowOptions& options) {
  const std::function<int(const std::string&)> width = [&](const std::string& text) {
    return options.text_width ? options.text_width(text) : 8 * static_cast<int>(text.size());
  };
  for (int percent = 100; percent >= 0; percent -= 5) {
    const std::string text = LyricWithin(staff, placement, width, percent);
    if (text.size() < kLyricLineBytes) return text;
  }
  std::size_t last = 0;
  for (std::size_t i = 0; i < staff.size(); ++i) {
    if (!staff[i]->syllable.empty()) last = i;
  }
  throw FlowRefusal(staff[last]->source, "the lyrics under a staff run past " +
                                             std::to_string(kLyricLineBytes - 1) + " characters");
}

// The staves from first to last as one song, its first staff on page 1.
Song LayOutStaves(const std::vector<Staff>& staves, std::size_t first, std::size_t last,
                  const FlowOptions& options, const Keys& keys) {
  ScoreWriter writer(options.tempo);
  for (std::size_t k = first; k < last; ++k) {
    const int page = static_cast<int>(k - first) / kStavesPerPage + 1;
    const int number = static_cast<int>(k - first) % kStavesPerPage + 1;
    StaffScore score = ScoreOf(staves[k], *ClefOf(staves[k], options, keys), options, keys);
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

constexpr std::size_t kStavesPerSong = static_cast<std::size_t>(kLastPage) * kStavesPerPage;

}  // namespace

std::vector<Song> LayOutFlowSongs(const std::vector<FlowItem>& items, const FlowOptions& options,
                                  std::vector<std::size_t>* first_sources) {
  const Keys keys(items, options.key, options.clef);
  const std::vector<Staff> staves = Staves(items, options, keys);
  std::vector<Song> songs;
  for (std::size_t first = 0; first < staves.size(); first += kStavesPerSong) {
    if (first_sources != nullptr) first_sources->push_back(staves[first].front()->source);
    songs.push_back(LayOutStaves(staves, first, std::min(staves.size(), first + kStavesPerSong),
                                 options, keys));
  }
  return songs;
}

}  // namespace kv1
