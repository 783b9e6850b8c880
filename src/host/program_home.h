#pragma once
// Where an installed program keeps its own directory. Run from its build
// directory the program's files lie beside it; installed, the prefix may be
// read-only, so each user gets a folder of their own under $XDG_DATA_HOME,
// filled from PREFIX/share/kivoplay, which DOS shows as a drive's root.

#include <filesystem>
#include <optional>
#include <string>

#include "host/settings.h"

namespace host {

// PREFIX/share/kivoplay when the executable lies in PREFIX/bin with the font
// there and none beside it; nothing for a build directory.
std::optional<std::filesystem::path> InstalledShareDirectory(const std::filesystem::path& exe);

// $XDG_DATA_HOME/kivoplay, by default ~/.local/share/kivoplay; nothing when
// there is no home to put it in.
std::optional<std::filesystem::path> UserProgramDirectory(const Environment& env);

// Makes the folder and adds what it lacks: the sample songs and a
// sounder.txt choosing the FM synthesizer, never overwriting one there. The
// font is put there whenever it differs from the installed one, so that an
// update reaches every user. Nothing on success, else the line that says why.
std::optional<std::string> FillUserProgramDirectory(const std::filesystem::path& share,
                                                    const std::filesystem::path& folder);

}  // namespace host
