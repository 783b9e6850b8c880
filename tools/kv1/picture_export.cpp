#include "picture_export.h"

#include <string>
#include <vector>

#include "host/video/png_io.h"
#include "host/video/screens_pdf.h"
#include "player_session.h"

namespace kv1tool {
namespace {

std::vector<host::IndexedImage> PageScreens(const std::filesystem::path& song,
                                            const std::filesystem::path& fonts) {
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

}  // namespace

std::string PageFileName(const std::string& pattern, int page) {
  const std::size_t at = pattern.find("%d");
  return pattern.substr(0, at) + std::to_string(page) + pattern.substr(at + 2);
}

void WritePagePngs(const std::filesystem::path& song, const std::filesystem::path& fonts,
                   const std::string& name_pattern) {
  const std::vector<host::IndexedImage> screens = PageScreens(song, fonts);
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const std::string name = PageFileName(name_pattern, static_cast<int>(i) + 1);
    if (!host::WriteIndexedPng(name, screens[i])) throw ConvertError(name + ": cannot write it");
  }
}

void WritePagesPdf(const std::filesystem::path& song, const std::filesystem::path& fonts,
                   const std::filesystem::path& output) {
  std::string error;
  if (!host::WriteScreensPdf(output, PageScreens(song, fonts), error)) {
    throw ConvertError(output.string() + ": " + error);
  }
}

}  // namespace kv1tool
