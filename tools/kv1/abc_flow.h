#pragma once
// An ABC tune as the melody the layout places: each event as the notes,
// rests and bar lines of the player, a tuplet's notes timed to whole ticks,
// a new key where the key changes and a new clef where the clef changes.

#include <functional>
#include <string_view>
#include <vector>

#include "abc_tune.h"
#include "kv1/score_flow.h"

namespace kv1tool {

struct AbcFlow {
  std::vector<kv1::FlowItem> items;
  kv1::FlowOptions options;
};

// Each item's source is the index of its event in tune.events; throws
// AbcRefusal at an event that cannot be placed.
AbcFlow FlowOfTune(const AbcTune& tune, std::function<int(std::string_view)> text_width);

}  // namespace kv1tool
