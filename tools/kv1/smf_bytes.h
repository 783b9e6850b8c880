#pragma once
// A MIDI file libsmf makes, caught in memory to be written whole. libsmf
// reads its file back as it saves, so the file in memory must be seekable.

#include <cstdint>
#include <optional>
#include <vector>

// libsmf's smf_t; its header, which wants C++ headers before it, stays in the .cpp.
struct smf_struct;

namespace kv1tool {

// nullopt when libsmf fails; error is then EFBIG when a file-size limit
// stopped it, else 0. libsmf's own lines are held back: kv1 tells the
// failure on its one line.
std::optional<std::vector<std::uint8_t>> SavedSmfBytes(smf_struct* smf, int& error);

}  // namespace kv1tool
