#include "song_writing.h"

#include <cstdio>
#include <set>

#include "kv1/symbols.h"
#include "player_session.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr kv1::Length kValues[] = {kv1::Length::kWhole,     kv1::Length::kHalf,
                                   kv1::Length::kQuarter,   kv1::Length::kEighth,
                                   kv1::Length::kSixteenth, kv1::Length::kThirtySecond};

}  // namespace

std::vector<kv1::Length> LengthsOf(int units) {
  std::vector<kv1::Length> lengths;
  if (units <= 0 || units % kv1::UnitsOf(kv1::Length::kThirtySecond) != 0) return lengths;
  for (kv1::Length value : kValues) {
    while (units >= kv1::UnitsOf(value)) {
      lengths.push_back(value);
      units -= kv1::UnitsOf(value);
    }
  }
  return lengths;
}

bool IsSingleLength(int units) { return LengthsOf(units).size() == 1; }

int KeyIndexOfSharps(int sharps) { return sharps > 0 ? 7 + sharps : -sharps; }

void WriteSong(const std::filesystem::path& path, const kv1::Song& song, const std::string& what) {
  kv1::Bytes bytes;
  try {
    bytes = kv1::SongFileBytes(song);
  } catch (const std::exception&) {
    throw ConvertError(path.string() + ": cannot write it");
  }
  WriteWholeFile(path, bytes);
  std::set<int> pages;
  int notes = 0;
  for (const kv1::Record& r : song.records) {
    pages.insert(r.page);
    if (kv1::IsNote(r.glyph)) ++notes;
  }
  std::printf("%s: %s, %zu %s, %d notes\n", path.string().c_str(), what.c_str(), pages.size(),
              pages.size() == 1 ? "page" : "pages", notes);
}

}  // namespace kv1tool
