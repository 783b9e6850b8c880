#pragma once
// Whether a recording is whole: what a strict reader would say of it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace testing_support {

struct RecordingFacts {
  std::string problem;       // empty when the file is whole
  std::uint64_t frames = 0;  // samples a reader decodes, to the end
  int rate_hz = 0;
  double seconds() const { return rate_hz > 0 ? static_cast<double>(frames) / rate_hz : 0.0; }
};

// A WAV must have RIFF and data sizes that agree with each other and with
// the file (data may only run past its size when the file was killed
// between a block and its header: allow_unheaded_tail); a FLAC must state
// its sample count and decode to its end without an error. Either must
// decode exactly the samples its header states.
RecordingFacts CheckRecording(const std::filesystem::path& path, bool allow_unheaded_tail = false);

}  // namespace testing_support
