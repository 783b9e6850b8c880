/*
 * Reads a finished recording into memory as 16-bit samples, scales them and writes them back to
 * the same path, returning how many were clipped.
 */
#include "audio_gain.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "host/audio/recording_file.h"
#include "player_session.h"

namespace kv1tool {

GainResult ApplyGain(const std::filesystem::path& path, double db, host::WriteFailures& failures) {
  SF_INFO info{};
  SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
  if (in == nullptr) throw ConvertError(path.string() + ": cannot read the recording back");
  std::vector<std::int16_t> samples(static_cast<std::size_t>(info.frames) *
                                    static_cast<std::size_t>(info.channels));
  const sf_count_t read =
      sf_read_short(in, samples.data(), static_cast<sf_count_t>(samples.size()));
  // Closed before RecordingFile is given the same path.
  sf_close(in);
  // A short read keeps just the samples that arrived; a negative count becomes none.
  samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0)));
  GainResult result;
  // Amplitude decibels: 6 gives about 1.995, so a sample of 20000 becomes 39905, is counted as
  // clipped and held at 32767.
  const double factor = std::pow(10.0, db / 20.0);
  for (std::int16_t& s : samples) {
    const double v = std::round(s * factor);
    if (v > INT16_MAX || v < INT16_MIN) ++result.clipped;
    s = static_cast<std::int16_t>(std::clamp(v, double{INT16_MIN}, double{INT16_MAX}));
  }
  try {
    host::RecordingFile out(path, static_cast<std::uint32_t>(info.samplerate), failures);
    out.write(samples.data(), samples.size());
    out.close();
  } catch (const std::runtime_error& e) {
    throw ConvertError(e.what());
  }
  return result;
}

}  // namespace kv1tool
