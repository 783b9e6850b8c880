/*
 * Turns the tunes of an ABC file into songs on disk. ImportAbc reads and splits the file, settles
 * which tunes to take, and hands each to one Import object, which lays the tune out through
 * LayOutTune and then writes the result. LayOutTune chains the reader, the flow and the page
 * layout, and keeps event indexes alongside so that a layout failure still points at a line and
 * column. A tune's refusal is printed and becomes a false result, while a failure to read the file
 * or find the chosen tune is thrown to the caller.
 */
#include "abc_import.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "lyric_width.h"
#include "player_session.h"
#include "song_writing.h"

namespace kv1tool {
namespace {

// How many X: numbers a tune missing from the book is answered with.
constexpr std::size_t kNumbersShown = 5;

const std::string kPastLastPage = "the tune runs past page " + std::to_string(kv1::kLastPage);

// Keeps a reference to the command, which must outlive it. The options and the text measure are
// made once and shared by the tunes of a run.
class Import {
 public:
  Import(const ConvertCommand& command, bool book, const std::filesystem::path& fonts)
      : command_(command),
        book_(book),
        options_{command.voice, command.transpose},
        width_(LyricTextWidth(fonts)) {}

  // The tune as a song under `name`; a tune of several songs goes to a
  // numbered run of them when `name` holds %d.
  bool write(const BookTune& tune, const std::string& name, long long number) {
    // An empty result means lay_out has already printed the reason, so nothing more is said here.
    const std::optional<LaidTune> laid = lay_out(tune);
    if (!laid) return false;
    if (laid->songs.size() == 1) {
      return written([&] { WriteSong(NumberedName(name, number), laid->songs[0], what(*laid)); });
    }
    // In a book %d already stands for the X: number, so it cannot also count the songs of one long
    // tune. book_ describes the file, not the choice: a tune taken with --tune from a book is held
    // to one song too.
    const bool numbered_run = HasNumber(name) && !book_;
    if (!numbered_run) return refuse(tune, laid->past_last_page, too_many(laid->songs.size()));
    return written([&] { WriteSongs(name, laid->songs, what(*laid), command_.input); });
  }

  // Returns false in every case so that a caller can print and fail in one statement.
  bool refuse(const BookTune& tune, SourcePlace at, const std::string& why) const {
    std::fprintf(stderr, "kv1: %s:%d:%d: %s%s\n", command_.input.c_str(), at.line, at.column,
                 book_ ? (TuneLabel(tune) + ": ").c_str() : "", why.c_str());
    return false;
  }

 private:
  std::optional<LaidTune> lay_out(const BookTune& tune) {
    try {
      LaidTune laid = LayOutTune(tune, options_, width_);
      // Reached only once the layout has succeeded, so a refused tune prints its refusal without
      // these warnings.
      for (const AbcLeftOut& l : laid.left_out) {
        std::fprintf(stderr, "kv1: %s:%d:%d: %swarning: %d %s left out (%s)\n",
                     command_.input.c_str(), l.first.line, l.first.column,
                     book_ ? (TuneLabel(tune) + ": ").c_str() : "", l.count, l.what.c_str(),
                     WhyLeftOut(l.what).c_str());
      }
      return laid;
    } catch (const AbcRefusal& refusal) {
      refuse(tune, refusal.at(), refusal.why());
      return std::nullopt;
    }
  }

  std::string too_many(std::size_t songs) const {
    if (!book_) return kPastLastPage + ": " + TooManySongs(songs, command_.output);
    return kPastLastPage + ": it makes " + std::to_string(songs) +
           " songs, and a tune of a book is written as one (from a file of its own, an output "
           "name with %d writes them numbered from 1)";
  }

  static std::string what(const LaidTune& laid) {
    return laid.title.empty() ? "an ABC tune" : "\"" + laid.title + "\"";
  }

  // A song that cannot be made is refused as its tune is; one that cannot
  // be written ends the run.
  bool written(const std::function<void()>& write_it) const {
    try {
      write_it();
      return true;
    } catch (const ConvertError& e) {
      // The message is printed as it stands, without the line and column that refuse() adds.
      std::fprintf(stderr, "kv1: %s\n", e.what());
      return false;
    }
  }

  const ConvertCommand& command_;
  bool book_;
  AbcOptions options_;
  std::function<int(std::string_view)> width_;
};

// Lists the X: numbers in file order, passing over tunes without one. The tail appears only when a
// sixth number turns up: numbers 1 to 7 give "X:1, X:2, X:3, X:4, X:5 and 2 more", while exactly
// five give no tail.
std::string TuneList(const std::vector<BookTune>& tunes) {
  std::string list;
  std::size_t shown = 0;
  for (const BookTune& t : tunes) {
    if (!t.x) continue;
    if (shown == kNumbersShown) {
      std::size_t numbered = 0;
      for (const BookTune& u : tunes) numbered += u.x.has_value();
      return list + " and " + std::to_string(numbered - shown) + " more";
    }
    list += (shown == 0 ? "X:" : ", X:") + std::to_string(*t.x);
    ++shown;
  }
  return list;
}

// The result refers into `tunes`, which must stay alive while it is used. When a number occurs
// twice the first tune wins, and a tune without a number matches nothing.
const BookTune& ChosenTune(const std::vector<BookTune>& tunes, long long x,
                           const std::string& file) {
  for (const BookTune& t : tunes) {
    if (t.x == x) return t;
  }
  const std::string there = TuneList(tunes);
  throw ConvertError(file + ": no tune X:" + std::to_string(x) + ": " +
                     (there.empty() ? "its tunes have no X: number" : "it holds " + there));
}

}  // namespace

std::vector<BookTune> ReadTuneBook(const std::filesystem::path& abc) {
  // Binary mode keeps the line endings as they are in the file.
  std::ifstream in(abc, std::ios::binary);
  if (!in) throw ConvertError(abc.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return SplitTuneBook(text.str());
}

LaidTune LayOutTune(const BookTune& book_tune, const AbcOptions& options,
                    const std::function<int(std::string_view)>& text_width) {
  const auto tune = ReadAbcTune(book_tune, options);
  const AbcFlow flow = FlowOfTune(tune, text_width);
  LaidTune laid;
  laid.title = tune.title;
  laid.left_out = tune.left_out;
  try {
    std::vector<std::size_t> first_sources;
    laid.songs = kv1::LayOutFlowSongs(flow.items, flow.options, &first_sources);
    // first_sources[1] is the event that opens the second song, which is where the first one ran
    // out of pages.
    if (laid.songs.size() > 1) laid.past_last_page = tune.events[first_sources[1]].at;
  } catch (const kv1::FlowRefusal& refusal) {
    // The layout knows only the item's source, an index into tune.events, so the event gives back
    // the place in the text.
    throw AbcRefusal(tune.events[refusal.source()].at, refusal.what());
  }
  return laid;
}

std::string TuneLabel(const BookTune& tune) {
  return tune.x ? "X:" + std::to_string(*tune.x) : "X: without a number";
}

// The result runs parallel to `tunes`, with an empty string for no fault. For X:1, X:2, X:1 only
// the third entry is filled: the first holder keeps the number.
std::vector<std::string> NameFaultsOf(const std::vector<BookTune>& tunes) {
  std::vector<std::string> faults;
  std::map<long long, int> line_of_number;
  for (const BookTune& tune : tunes) {
    if (!tune.x) {
      faults.emplace_back("an X: line without a number names no song");
      continue;
    }
    // emplace leaves an existing entry alone, so a third tune of the same number is also reported
    // against the first one's line.
    const auto [first, fresh] = line_of_number.emplace(*tune.x, tune.line);
    faults.push_back(fresh ? ""
                           : "the X: number of the tune of line " + std::to_string(first->second) +
                                 " again: its song would overwrite that one's");
  }
  return faults;
}

bool ImportAbc(const ConvertCommand& command, const std::filesystem::path& fonts) {
  const std::vector<BookTune> tunes = ReadTuneBook(command.input);
  const bool book = tunes.size() > 1;
  const bool numbered = HasNumber(command.output);
  // Checked before any layout, so this fault leaves no song written.
  if (book && !numbered && !command.tune) {
    throw BookUsageError(command.input + " holds " + std::to_string(tunes.size()) +
                         " tunes: put %d in " + command.output +
                         " for a song a tune (%d its X:), or take one with --tune N");
  }
  Import import(command, book, fonts);
  if (command.tune) {
    return import.write(ChosenTune(tunes, *command.tune, command.input), command.output, 0);
  }
  if (!book) return import.write(tunes[0], command.output, tunes[0].x.value_or(1));
  bool all = true;
  const std::vector<std::string> faults = NameFaultsOf(tunes);
  for (std::size_t i = 0; i < tunes.size(); ++i) {
    if (!faults[i].empty()) {
      all = false;
      import.refuse(tunes[i], {tunes[i].line, 1}, faults[i]);
      continue;
    }
    // write() stands left of && so that it still runs after an earlier tune has failed. The number
    // is present here, as NameFaultsOf gives every tune without one a fault.
    all = import.write(tunes[i], command.output, *tunes[i].x) && all;
  }
  return all;
}

}  // namespace kv1tool
