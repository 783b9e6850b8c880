/*
 * Checks a recording twice over: a WAV first has its RIFF sizes compared with the file's real
 * length, then libsndfile decodes WAV and FLAC alike to the end. The first problem found is
 * returned as text, and a WAV that fails the size check is not decoded, so its frames and rate
 * stay 0.
 */
#include "support/recording_check.h"

#include <sndfile.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace testing_support {
namespace {

std::uint32_t Le32(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v = 0;
  // Goes from the highest byte down: 24 08 00 00 gives 0x0824, or 2084. The unsigned cast keeps
  // bytes from 0x80 up from sign-extending.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

// The sizes of a canonical RIFF WAVE file with its chunks walked.
std::string WavProblem(const std::vector<char>& bytes, bool allow_unheaded_tail) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return "no RIFF WAVE header";
  }
  // The RIFF size leaves out its own first 8 bytes, so 2084 means a file of 2092. The 64-bit sum
  // cannot wrap.
  const std::uint64_t riff_end = std::uint64_t{Le32(bytes, 4)} + 8;
  if (riff_end > bytes.size()) return "the RIFF size runs past the end of the file";
  std::size_t at = 12;
  while (at + 8 <= riff_end) {
    const std::uint64_t size = Le32(bytes, at + 4);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      const std::uint64_t data_end = at + 8 + size;
      // The data chunk has to come last: at 36 with 2048 bytes it ends at 36 + 8 + 2048 = 2092.
      if (data_end != riff_end) return "the data chunk and the RIFF size disagree";
      if (data_end != bytes.size() && !allow_unheaded_tail) {
        return "samples stand after the data chunk";
      }
      return {};
    }
    // Chunks are padded to even length, so one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return "no data chunk within the RIFF size";
}

}  // namespace

RecordingFacts CheckRecording(const std::filesystem::path& path, bool allow_unheaded_tail) {
  RecordingFacts facts;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  const bool flac = path.extension() == ".flac";
  if (!flac) facts.problem = WavProblem(bytes, allow_unheaded_tail);
  if (!facts.problem.empty()) return facts;

  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    // No handle exists after a failed open; a null one asks for the library's last open error.
    facts.problem = std::string("libsndfile cannot open it: ") + sf_strerror(nullptr);
    return facts;
  }
  facts.rate_hz = info.samplerate;
  // Room for 4096 frames of every channel: 8192 values for stereo.
  std::vector<short> buffer(4096 * static_cast<std::size_t>(info.channels));
  for (;;) {
    const sf_count_t n = sf_readf_short(file, buffer.data(), 4096);
    if (n <= 0) break;
    facts.frames += static_cast<std::uint64_t>(n);
  }
  // A read count of 0 can mean the end or an error; only sf_error tells them apart.
  if (sf_error(file) != SF_ERR_NO_ERROR) {
    facts.problem = std::string("decoding stops with: ") + sf_strerror(file);
  } else if (static_cast<std::uint64_t>(info.frames) != facts.frames &&
             !(flac && facts.frames == 0)) {  // a FLAC of no samples says "unknown"
    facts.problem = "the header states " + std::to_string(info.frames) + " samples, " +
                    std::to_string(facts.frames) + " decode";
  }
  sf_close(file);
  return facts;
}

}  // namespace testing_support
