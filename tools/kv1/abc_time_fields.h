#pragma once
// The fields of time: the meter (M:), the unit length (L:) and the tempo
// (Q:), each read as abc2midi takes it.

#include <optional>
#include <string>

#include "abc_text.h"
#include "abc_tune.h"

namespace kv1tool {

inline constexpr int kWholeUnits = 4 * kv1::kQuarterUnits;

struct Meter {
  int bar_units = 0;  // 0: no meter, or one no bar of units fills
  bool below_three_quarters = false;
  std::optional<bool> compound;  // none: M:none, which keeps what was
};

// Refusals name `at`.
Meter ReadMeter(const std::string& value, SourcePlace at);

// A unit length or a beat such as 1/8; none when not written as one.
std::optional<Fraction> ReadNoteValue(const std::string& v, const std::string& what,
                                      SourcePlace at);

Fraction ReadUnit(const std::string& value, SourcePlace at);

// Quarter notes a minute, with the unit as the beat when none is written;
// none for a field of text alone.
std::optional<int> ReadTempo(const std::string& value, Fraction unit, SourcePlace at);

}  // namespace kv1tool
