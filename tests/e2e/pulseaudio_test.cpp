// Live sound as a desktop user hears it: the program plays in real time by
// SDL's PulseAudio driver into a PulseAudio server of the test's own with a
// null sink, and what the server saw is read back: the stream, its
// underruns, its latency and the sink's monitor recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/installed_program.h"

namespace {

using testing_support::InstalledProgramTest;
using testing_support::kOpenFirstSong;
using testing_support::kPastStartPauses;
using testing_support::kPlay;

class PulseAudioTest : public InstalledProgramTest {};

std::vector<std::int16_t> Monitor(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

TEST_F(PulseAudioTest, AnFmSongReachesTheServerWithNoUnderrunAtItsLatency) {
  if (!KIVOPLAY_LIVE_SOUND_TESTS) {
    GTEST_SKIP() << "live sound runs in full-speed builds only (KIVOPLAY_LIVE_SOUND_TESTS)";
  }
  install("2");
  std::filesystem::copy_file(std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "songs" / "MELODY.KV1",
                             prog() / "MELODY.KV1");
  testing_support::ProgramOptions options;
  options.binary = std::filesystem::path(KIVOPLAY_SOURCE_DIR) / "scripts" / "with-pulseaudio.sh";
  const auto work = out() / "pulse";
  options.args = {work.string(), (prog() / "kivoplay").string()};
  options.working_directory = prog();
  // MELODY.KV1 for some 4 s.
  options.script =
      std::string(kPastStartPauses) + kOpenFirstSong + kPlay + "wait 1200\nkey esc y\n";
  options.env = {{"KIVOPLAY_CLOCK", "real"}, {"KIVOPLAY_AUDIO", "sdl"}};
  options.unset_env = {"PULSE_LATENCY_MSEC", "SDL_AUDIODRIVER"};
  // The machine is shared and the program runs at normal priority: a run
  // another process starved is taken again, up to three runs in all.
  // The server holds what the program asked of it, not the one buffer SDL
  // asks for alone: 14 ms, reported a little under, or over by at most the
  // device buffer (256 samples) being handed over.
  constexpr double kHeldMs = 14.0 + 256 * 1000.0 / 48000;
  auto latency_max_ms = [](const std::string& server) {
    const std::size_t at = server.find("mean, ");
    return at == std::string::npos ? 0.0 : std::atof(server.c_str() + at + 6);
  };
  testing_support::ProgramRun r;
  std::string server;
  for (int run = 1; run <= 3; ++run) {
    std::filesystem::remove_all(work);
    r = testing_support::RunProgram(options);
    if (r.exit_code == 77) GTEST_SKIP() << "no PulseAudio server here: " << r.err;
    ASSERT_EQ(r.exit_code, 0) << r.err;
    server = r.err.substr(r.err.find("pulseaudio: "));
    const bool clean = r.err.find("kivoplay:") == std::string::npos &&
                       server.find("pulseaudio: 0 underruns heard, server latency ") == 0 &&
                       latency_max_ms(server) <= kHeldMs;
    if (clean) break;
    std::printf("run %d: %s", run, r.err.c_str());
  }
  // The program's own report says nothing was late or dropped.
  EXPECT_EQ(r.err.find("kivoplay:"), std::string::npos) << r.err;
  EXPECT_EQ(server.find("pulseaudio: 0 underruns heard, server latency "), 0u) << server;
  const double max_ms = latency_max_ms(server);
  EXPECT_GT(max_ms, 7.0) << server;
  EXPECT_LE(max_ms, kHeldMs) << server;

  std::ifstream log(work / "server.log");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("Final latency 14.00 ms"), std::string::npos);
  // The song was heard at the sink: FM notes, not silence.
  const std::vector<std::int16_t> heard = Monitor(work / "monitor.raw");
  ASSERT_GT(heard.size(), 48000u * 3);
  const auto peak = std::max_element(heard.begin(), heard.end());
  EXPECT_GT(*peak, 2000);
}

}  // namespace
