/*
 * Draws the pages of a song on one PlayerSession and holds them all in memory before any output is
 * begun, so a song that cannot be opened or drawn throws with no output name touched. The PNG way
 * then clears leftovers, makes the folders, encodes screen by screen into WholeOutputs and puts
 * the set in place last. The PDF way encodes all screens at once and hands the bytes to
 * WriteWholeFile.
 */
#include "picture_export.h"

#include <string>
#include <vector>

#include "host/files/folder_of.h"
#include "host/video/png_io.h"
#include "host/video/screens_pdf.h"
#include "memory_file.h"
#include "player_session.h"
#include "song_writing.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

std::vector<host::IndexedImage> PageScreens(const std::filesystem::path& song,
                                            const std::filesystem::path& fonts) {
  // The session ends with this call; the images are returned by value and outlive its machine.
  // last_page() is at least 1, so there is always one image or more.
  SessionOptions options;
  options.song = song;
  options.fonts = fonts;
  PlayerSession session(options);
  std::vector<host::IndexedImage> screens;
  for (int page = 1; page <= session.last_page(); ++page) {
    screens.push_back(session.page_screen(page));
  }
  return screens;
}

// A page file of the pattern, whatever its number.
bool IsPageFile(const std::string& pattern, std::string_view name) {
  // With "page%d.png", "page12.png" leaves "12" and matches, while "page.png" is too short. The
  // pattern must hold %d, which the caller tests first: without it the substr that makes the
  // second part would start past the end and throw.
  const std::string before = pattern.substr(0, pattern.find("%d"));
  const std::string after = pattern.substr(before.size() + 2);
  if (name.size() <= before.size() + after.size()) return false;
  if (name.substr(0, before.size()) != before) return false;
  if (name.substr(name.size() - after.size()) != after) return false;
  const std::string_view number =
      name.substr(before.size(), name.size() - before.size() - after.size());
  return number.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void WritePagePngs(const std::filesystem::path& song, const std::filesystem::path& fonts,
                   const std::string& name_pattern) {
  const std::vector<host::IndexedImage> screens = PageScreens(song, fonts);
  std::vector<std::filesystem::path> names;
  for (std::size_t i = 0; i < screens.size(); ++i) {
    names.emplace_back(NumberedName(name_pattern, static_cast<long long>(i) + 1));
  }
  // Pages of an earlier, longer set left by a run that was killed.
  const std::filesystem::path pattern(name_pattern);
  const std::string file_pattern = pattern.filename().string();
  // Only the last part of the path is matched, so a %d in a folder's name alone starts no
  // clearing.
  if (file_pattern.find("%d") != std::string::npos) {
    const auto folder = host::FolderOf(pattern);
    RemoveStaleTemporaries(folder,
                           [&](std::string_view name) { return IsPageFile(file_pattern, name); });
  }
  // The pages' folder is made as the screenshots' is.
  for (const auto& name : names) {
    std::error_code error;
    if (name.has_parent_path()) std::filesystem::create_directories(name.parent_path(), error);
    if (error) throw CannotWrite(name, error.message());
  }
  WholeOutputs outputs(names);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const auto bytes =
        BytesWrittenBy([&](const char* file) { return host::WriteIndexedPng(file, screens[i]); });
    if (!bytes) throw ConvertError(names[i].string() + ": cannot write it");
    outputs.write(i, *bytes);
  }
  // Reached only when each page has been encoded and written; an exception in the loop leaves the
  // call unmade.
  outputs.put_in_place();
}

void WritePagesPdf(const std::filesystem::path& song, const std::filesystem::path& fonts,
                   const std::filesystem::path& output) {
  const std::vector<host::IndexedImage> screens = PageScreens(song, fonts);
  std::string error;
  const auto bytes =
      BytesWrittenBy([&](const char* file) { return host::WriteScreensPdf(file, screens, error); });
  // The error text is filled in by WriteScreensPdf through the reference the lambda holds, so it
  // is read only after that call.
  if (!bytes) throw ConvertError(output.string() + ": " + error);
  WriteWholeFile(output, *bytes);
}

}  // namespace kv1tool
