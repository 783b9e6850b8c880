#include "abc_flow.h"

#include <algorithm>
#include <optional>
#include <string>

#include "song_writing.h"

namespace kv1tool {
namespace {

// A note of fewer ticks ends as soon as it starts.
constexpr int kShortestNoteTicks = 2;

// Timer ticks from a tuplet's start to the end of its written units so far:
// each note rounded down, the rounding carried, so the whole is exact.
long long TupletTicks(long long units, const AbcEvent& e, int tempo) {
  return kv1::kQuarterTickFactor * units * e.tuplet_in_time_of /
         (static_cast<long long>(kv1::kQuarterUnits) * tempo * e.tuplet_notes);
}

// A note's step above the bottom line of its staff.
int StaffStep(const AbcEvent& e) { return e.step - kv1::BottomLineStep(e.clef); }

// The keys and staff steps of notes, from the lowest to the highest.
struct Span {
  int low_key = 0;
  int high_key = 0;
  int low_step = 0;
  int high_step = 0;

  bool fits_moved_by(int octaves) const {
    return low_key + 12 * octaves >= kLowestPlayerKey &&
           high_key + 12 * octaves <= kHighestPlayerKey &&
           low_step + 7 * octaves >= kv1::kLowestStep &&
           high_step + 7 * octaves <= kv1::kHighestStep;
  }
};

Span SpanOf(const AbcEvent& e) { return {e.key, e.key, StaffStep(e), StaffStep(e)}; }

// The fewest octaves that bring every note of the tune into the player's
// range and onto its staff; none when its notes span more than that holds.
std::optional<int> OctavesIntoReach(const AbcTune& tune) {
  std::optional<Span> span;
  for (const AbcEvent& e : tune.events) {
    if (e.kind != AbcEvent::Kind::kNote) continue;
    const Span s = SpanOf(e);
    if (!span) span = s;
    span = Span{std::min(span->low_key, s.low_key), std::max(span->high_key, s.high_key),
                std::min(span->low_step, s.low_step), std::max(span->high_step, s.high_step)};
  }
  if (!span) return 0;
  // Octave marks put a note at most 32 octaves from the player's.
  for (int distance = 0; distance <= 32; ++distance) {
    if (span->fits_moved_by(-distance)) return -distance;
    if (span->fits_moved_by(distance)) return distance;
  }
  return std::nullopt;
}

class Flow {
 public:
  explicit Flow(const AbcTune& tune)
      : tune_(tune), clef_(tune.clef), reach_(OctavesIntoReach(tune)) {}

  std::vector<kv1::FlowItem> items() {
    // The player's range is refused first, as reading it would be.
    for (std::size_t i = 0; i < tune_.events.size(); ++i) {
      const AbcEvent& e = tune_.events[i];
      if (e.kind == AbcEvent::Kind::kNote &&
          (e.key < kLowestPlayerKey || e.key > kHighestPlayerKey)) {
        refuse(i, kOutOfPlayerRange + moves());
      }
    }
    for (std::size_t i = 0; i < tune_.events.size(); ++i) event(i);
    return items_;
  }

 private:
  [[noreturn]] void refuse(std::size_t i, const std::string& why) const {
    throw AbcRefusal(tune_.events[i].at, why);
  }

  // A hint of the transposition that brings the whole tune into reach.
  std::string moves() const {
    if (!reach_) return " (no transposition by octaves brings all its notes into reach)";
    return " (--transpose " + std::to_string(tune_.transposed + 12 * *reach_) + " moves the tune)";
  }

  void check_ticks(std::size_t i, int ticks, int least) const {
    if (ticks < least) refuse(i, "at this tempo the note is too short for the player to sound");
  }

  int own_tempo(const AbcEvent& e) const { return e.tempo != tune_.tempo ? e.tempo : 0; }

  // Today's triplet: three notes of one plain length, drawn as a triplet.
  bool plain_triplet(std::size_t i) const {
    const AbcEvent& first = tune_.events[i];
    if (first.tuplet_notes != 3 || first.tuplet_in_time_of != 2 || first.tuplet_of != 3 ||
        tied_from_before_ || i + 3 > tune_.events.size()) {
      return false;
    }
    for (std::size_t k = i; k < i + 3; ++k) {
      const AbcEvent& e = tune_.events[k];
      if (e.kind != AbcEvent::Kind::kNote || e.units != first.units || e.tied_to_next ||
          e.tuplet_place != static_cast<int>(k - i) + 1 || e.tempo != first.tempo) {
        return false;
      }
    }
    return IsSingleLength(first.units);
  }

  void event(std::size_t i) {
    const AbcEvent& e = tune_.events[i];
    if (e.kind == AbcEvent::Kind::kBar) {
      items_.push_back({kv1::BarItem(), "", i});
      return;
    }
    if (e.clef != clef_) {
      // A staff opens with its clef: the new one starts a staff.
      clef_ = e.clef;
      items_.push_back({kv1::ClefItem(e.clef), "", i});
    }
    if (e.sharps != sharps_) {
      sharps_ = e.sharps;
      items_.push_back({kv1::KeyItem(KeyIndexOfSharps(e.sharps)), "", i});
    }
    if (e.tuplet_place == 1 || (e.tuplet_place > 0 && e.tuplet_place != tuplet_next_)) {
      plain_triplet_ = plain_triplet(i);
      tuplet_units_ = 0;
      tuplet_ticks_ = 0;
      tuplet_tempo_ = e.tempo;
    }
    tuplet_next_ = e.tuplet_place > 0 && e.tuplet_place < e.tuplet_of ? e.tuplet_place + 1 : 0;
    if (e.kind == AbcEvent::Kind::kNote && !SpanOf(e).fits_moved_by(0)) {
      refuse(i, "a note beyond the third ledger line of the staff" + moves());
    }
    if (e.tuplet_place > 0 && plain_triplet_) {
      const int sounds = e.units * 2 / 3;
      check_ticks(i, kv1::TicksOfUnits(sounds, e.tempo), kShortestNoteTicks);
      const int group = e.tuplet_place == 1 ? 1 : 3;
      kv1::ScoreItem item =
          kv1::SpelledNoteItem(StaffStep(e), e.alter, LengthsOf(e.units)[0], group, sounds);
      item.tempo = own_tempo(e);
      items_.push_back({item, e.syllable, i});
      return;
    }
    const auto lengths = LengthsOf(e.units);
    if (lengths.empty()) {
      refuse(i, e.kind == AbcEvent::Kind::kRest ? "a length no rest of the player has"
                                                : "a length no note of the player has");
    }
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      kv1::ScoreItem item;
      if (e.kind == AbcEvent::Kind::kRest) {
        item = kv1::RestItem(lengths[k]);
      } else {
        const bool to_next = k + 1 < lengths.size() || e.tied_to_next;
        const bool from_before = k > 0 || tied_from_before_;
        const int group = to_next ? 1 : from_before ? 2 : 0;
        item = kv1::SpelledNoteItem(StaffStep(e), e.alter, lengths[k], group);
      }
      item.tempo = own_tempo(e);
      const int least = e.kind == AbcEvent::Kind::kRest ? 1 : kShortestNoteTicks;
      if (e.tuplet_place > 0) {
        tuplet_units_ += kv1::UnitsOf(lengths[k]);
        const long long to = TupletTicks(tuplet_units_, e, tuplet_tempo_);
        item.ticks = static_cast<int>(to - tuplet_ticks_);
        tuplet_ticks_ = to;
        check_ticks(i, item.ticks, least);
      } else {
        check_ticks(i, kv1::TicksOfUnits(kv1::UnitsOf(lengths[k]), e.tempo), least);
      }
      items_.push_back({item, k == 0 ? e.syllable : "", i});
    }
    if (e.kind == AbcEvent::Kind::kNote) tied_from_before_ = e.tied_to_next;
  }

  const AbcTune& tune_;
  kv1::Clef clef_;
  const std::optional<int> reach_;
  std::vector<kv1::FlowItem> items_;
  int sharps_ = tune_.sharps;
  bool tied_from_before_ = false;
  bool plain_triplet_ = false;
  int tuplet_next_ = 0;
  long long tuplet_units_ = 0;
  long long tuplet_ticks_ = 0;
  int tuplet_tempo_ = 120;
};

}  // namespace

AbcFlow FlowOfTune(const AbcTune& tune, std::function<int(std::string_view)> text_width) {
  AbcFlow flow;
  flow.options.clef = tune.clef;
  flow.options.key = KeyIndexOfSharps(tune.sharps);
  flow.options.tempo = tune.tempo;
  flow.options.text_width = std::move(text_width);
  flow.items = Flow(tune).items();
  return flow;
}

}  // namespace kv1tool
