#include "abc_import.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "abc_flow.h"
#include "abc_tune.h"
#include "kv1/score_flow.h"
#include "lyric_width.h"
#include "player_session.h"
#include "song_writing.h"

namespace kv1tool {

void ImportAbc(const std::filesystem::path& abc, const std::filesystem::path& song,
               const std::filesystem::path& fonts) {
  std::ifstream in(abc, std::ios::binary);
  if (!in) throw ConvertError(abc.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  auto at = [&](SourcePlace p) {
    return abc.string() + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": ";
  };
  AbcTune tune;
  kv1::Song laid;
  try {
    tune = ReadAbc(text.str());
    const AbcFlow flow = FlowOfTune(tune, LyricTextWidth(fonts));
    try {
      laid = kv1::LayOutFlow(flow.items, flow.options);
    } catch (const kv1::FlowRefusal& refusal) {
      throw AbcRefusal(tune.events[refusal.source()].at, refusal.what());
    }
  } catch (const AbcRefusal& refusal) {
    throw ConvertError(abc.string() + ":" + refusal.what());
  }
  for (const AbcLeftOut& l : tune.left_out) {
    std::fprintf(stderr, "kv1: %swarning: %d %s left out (%s)\n", at(l.first).c_str(), l.count,
                 l.what.c_str(), WhyLeftOut(l.what).c_str());
  }
  WriteSong(song, laid, tune.title.empty() ? "an ABC tune" : "\"" + tune.title + "\"");
}

}  // namespace kv1tool
