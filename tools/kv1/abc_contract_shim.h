#pragma once
// One tune of a book read by the one-tune reader, in the shape of the book
// reader's interface: ReadAbcTune, FlowOfTune and their options. It goes
// once abc_tune.h and abc_flow.h declare them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abc_tune.h"
#include "kv1/score_flow.h"
#include "tune_book.h"

namespace kv1tool {

struct AbcOptions {
  std::optional<std::string> voice;
  int transpose = 0;
};

struct AbcLeftOut {
  std::string what;
  SourcePlace first;
  int count = 0;
};

struct ShimTune : AbcTune {
  std::vector<AbcLeftOut> left_out;
};

// Throws AbcRefusal at the line and column in the file.
ShimTune ReadAbcTune(const BookTune& tune, const AbcOptions& options = {});

struct AbcFlow {
  std::vector<kv1::FlowItem> items;
  kv1::FlowOptions options;
};

// item.source is an index into tune.events; throws AbcRefusal.
AbcFlow FlowOfTune(const AbcTune& tune, std::function<int(std::string_view)> text_width);

}  // namespace kv1tool
