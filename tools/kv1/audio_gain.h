#pragma once
// A recording made louder or quieter after it is made: each sample scaled
// by the gain in decibels, and those that would clip held at full scale.

#include <cstddef>
#include <filesystem>

#include "host/write_failures.h"

namespace kv1tool {

struct GainResult {
  std::size_t clipped = 0;  // samples held at full scale
};

// Rewrites the 16-bit mono WAV or FLAC file at path in its own format;
// a write that fails goes to failures. Throws ConvertError when the file
// cannot be read back.
GainResult ApplyGain(const std::filesystem::path& path, double db, host::WriteFailures& failures);

}  // namespace kv1tool
