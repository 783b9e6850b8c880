#pragma once
// `kv1 convert BOOK.abc NAME%d.KV1`: each ABC tune of a file laid out on the
// player's staves and pages, a song a tune (or, for a tune longer than the
// player's pages, a numbered run of songs). What the player cannot show,
// such as the lower notes of chords, decorations and grace notes, is left
// out with a warning at its line and column; a tune with anything else that
// cannot be placed is refused there, and the other tunes are still written.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "abc_flow.h"
#include "abc_tune.h"
#include "command_line.h"
#include "kv1/writer.h"
#include "tune_book.h"

namespace kv1tool {

// A book of several tunes with no way to name a song for each: a fault of
// the command line, found once the file is read.
class BookUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The tunes of the file; throws ConvertError when it cannot be read.
std::vector<BookTune> ReadTuneBook(const std::filesystem::path& abc);

struct LaidTune {
  std::string title;
  std::vector<kv1::Song> songs;  // consecutive, of at most 25 pages each
  std::vector<AbcLeftOut> left_out;
  SourcePlace past_last_page;  // where page 26 begins, when there is more than one song
};

// Throws AbcRefusal at the line and column in the file.
LaidTune LayOutTune(const BookTune& tune, const AbcOptions& options,
                    const std::function<int(std::string_view)>& text_width);

// "X:3", or what stands for a tune without its number.
std::string TuneLabel(const BookTune& tune);

// For each tune of a book, why NAME%d.KV1 gives it no song of its own (no
// X: number, or one an earlier tune has), or nothing.
std::vector<std::string> NameFaultsOf(const std::vector<BookTune>& tunes);

// False when a tune was refused, each with its line on standard error.
// Throws BookUsageError, and ConvertError for a file that cannot be read or
// a tune --tune names that is not there.
bool ImportAbc(const ConvertCommand& command, const std::filesystem::path& fonts);

}  // namespace kv1tool
