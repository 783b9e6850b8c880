/*
 * Builds a text report with one line for each tune of an ABC file, by laying the tune out and
 * counting the pages and notes of the songs that result. Faults found across the tunes are matched
 * to them by index, and a tune that layout refuses gets the reason in place of counts. A file of
 * several tunes is held to more: there such a fault, or a second song, also rules a tune out.
 */
#include "abc_book_info.h"

#include "abc_import.h"
#include "abc_text.h"
#include "kv1/record.h"
#include "lyric_width.h"
#include "song_writing.h"

namespace kv1tool {
namespace {

// The title a refused tune is still known by: its first T: field.
std::string TitleOf(const BookTune& tune) {
  for (const NumberedLine& l : tune.lines) {
    if (l.text.rfind("T:", 0) == 0) return Trim(l.text.substr(2));
  }
  return "";
}

std::string Counted(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// An empty title adds nothing, not even quotes.
std::string Titled(const std::string& title) { return title.empty() ? "" : " \"" + title + "\""; }

}  // namespace

std::string AbcBookReport(const std::filesystem::path& abc, const std::filesystem::path& fonts) {
  const std::vector<BookTune> tunes = ReadTuneBook(abc);
  const bool book = tunes.size() > 1;
  const auto width = LyricTextWidth(fonts);
  const std::vector<std::string> faults = NameFaultsOf(tunes);
  std::string report;
  for (std::size_t i = 0; i < tunes.size(); ++i) {
    const BookTune& tune = tunes[i];
    std::string line = tune.x || book ? TuneLabel(tune) : "no X:";
    if (book && !faults[i].empty()) {
      report += line + Titled(TitleOf(tune)) +
                ": cannot be converted: " + std::to_string(tune.line) + ":1: " + faults[i] + "\n";
      continue;
    }
    // Caught inside the loop, so a refusal costs only this tune's counts and the later tunes are
    // still reported.
    try {
      const LaidTune laid = LayOutTune(tune, {}, width);
      std::size_t pages = 0;
      std::size_t notes = 0;
      for (const kv1::Song& song : laid.songs) {
        const SongCount count = SongCounts(song);
        pages += count.pages;
        notes += count.notes;
      }
      line += Titled(laid.title) + ": " + Counted(pages, "page", "pages") + ", " +
              Counted(notes, "note", "notes");
      // More than one song is a refusal only in a book; a lone tune just has its number of songs
      // reported.
      if (laid.songs.size() > 1) {
        const SourcePlace at = laid.past_last_page;
        const std::string last = std::to_string(kv1::kLastPage);
        line += book ? ": cannot be converted: " + std::to_string(at.line) + ":" +
                           std::to_string(at.column) + ": past page " + last +
                           ", and a tune of a book is written as one song"
                     : ", as " + std::to_string(laid.songs.size()) + " songs of at most " + last +
                           " pages to NAME%d.KV1";
      }
    } catch (const AbcRefusal& refusal) {
      line += " \"";
      line += TitleOf(tune);
      line += "\": cannot be converted: ";
      line += refusal.what();
    }
    report += line + "\n";
  }
  return report;
}

}  // namespace kv1tool
