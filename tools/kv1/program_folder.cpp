/*
 * Settles which folder the player sees as its own: the font's folder if the font can be opened
 * there as TESSARY.FON, else a fresh temporary folder with a copy. Whether copy_ is empty records
 * which it was, and the destructor removes only what was made here.
 */
#include "program_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "pc/dos_names.h"
#include "whole_output.h"

namespace kv1tool {
namespace {

constexpr const char* kFontName = "TESSARY.FON";

// The font there under the name the player opens.
bool ServesAsIs(const std::filesystem::path& fonts) {
  const std::filesystem::path folder = fonts.parent_path();
  const auto font = pc::FindDosEntry(folder, kFontName);
  std::error_code ec;
  // Compares the files, not their names, so a different font lying there as TESSARY.FON does not
  // pass. An error counts as no.
  return font && std::filesystem::equivalent(folder / font->host_name, fonts, ec);
}

}  // namespace

ProgramFolder::ProgramFolder(const std::filesystem::path& fonts) {
  const std::filesystem::path font = std::filesystem::absolute(fonts);
  if (ServesAsIs(font)) {
    path_ = font.parent_path();
    return;
  }
  std::string name = (std::filesystem::temp_directory_path() / "kv1-XXXXXX").string();
  {
    // Made and entered in the table with no signal between.
    const SignalsHeld held;
    // mkdtemp writes the real name over the X's, so name is right for the table only after this
    // call.
    if (mkdtemp(name.data()) == nullptr) throw CannotWrite(name, std::strerror(errno));
    folder_on_signal_ = std::make_unique<RemovedOnSignal>(name, RemovedOnSignal::Kind::kFolder);
  }
  path_ = name;
  copy_ = path_ / kFontName;
  // Entered before the copying starts, so that a signal halfway through still finds the name.
  copy_on_signal_ = std::make_unique<RemovedOnSignal>(copy_);
  std::error_code ec;
  std::filesystem::copy_file(font, copy_, ec);
  // No destructor runs for an object whose constructor throws, so the copy and then its folder are
  // removed here.
  if (ec) {
    const std::string reason = ec.message();
    ::unlink(copy_.c_str());
    ::rmdir(path_.c_str());
    throw CannotWrite(copy_, reason);
  }
}

ProgramFolder::~ProgramFolder() {
  if (copy_.empty()) return;
  ::unlink(copy_.c_str());
  ::rmdir(path_.c_str());
}

}  // namespace kv1tool
