#pragma once
// A song named on the command line, opened as a person opens it: its folder
// becomes a drive of its own and the host types the way there in OPEN, so the
// program does what it always does.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/key_script.h"

namespace host {

using DriveRoots = std::array<std::optional<std::filesystem::path>, 26>;

// The highest letter (1 = A) that none of the roots takes, down to D: (C: is
// always there); 0 when every one is taken.
int FreeDrive(const DriveRoots& roots);

// True when the path ends in ".kv1", in any case.
bool HasSongExtension(std::string_view path);

// Why the file is no song that OPEN would open: it cannot be opened, or its
// first record is not a whole head record. Nothing for a song.
std::optional<std::string> RefusedSong(const std::filesystem::path& song);

// The keys from the start to the song's first page: the start pauses ended,
// FEATURES, OPEN, the song drive's root typed on the chooser's directory line
// (after a Tab when the own directory lists songs), and Down to the song in
// the chooser's sorted list. Nothing when the chooser would not list it.
std::optional<std::vector<ScriptCommand>> KeysToOpenSong(const std::filesystem::path& own_directory,
                                                         int song_drive,
                                                         const std::filesystem::path& song);

}  // namespace host
