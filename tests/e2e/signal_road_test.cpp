// Requests to end a recording run on the real clock: SIGTERM, SIGHUP and
// SIGQUIT take the Ctrl-Break road and leave every file whole; SIGKILL,
// which nothing can catch, still leaves a WAV a reader takes up to about
// its last second.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/recording_check.h"
#include "support/trace_capture.h"

namespace {

using testing_support::CheckRecording;
using testing_support::ProgramOptions;
using testing_support::ProgramRun;
using testing_support::TempDir;

// The pauses skipped, MELODY.KV1 opened and played on the FM synthesizer
// for far longer than any test waits.
constexpr const char* kPlayMelody =
    "key space\nwait 2\nkey space\nwait 1\nkey alt-f enter enter\nwait 1\n"
    "key alt-f down down enter\nwait 1000000\n";

ProgramOptions RecordingRun(const TempDir& dir, int signal, int after_ms) {
  ProgramOptions options;
  options.binary = testing_support::InstallProgramWithSongs(dir.path() / "prog", "2");
  options.working_directory = dir.path() / "prog";
  options.script = kPlayMelody;
  options.env["KIVOPLAY_CLOCK"] = "real";
  options.interrupt_signal = signal;
  options.interrupt_after_ms = after_ms;
  options.timeout_seconds = 60;
  return options;
}

// The vector the timer driver writes last when it is put back on the way out.
unsigned LastVectorWritten(const std::filesystem::path& trace) {
  unsigned last = 0;
  for (const auto& line : testing_support::ReadTrace(trace)) {
    if (line.kind == "vector") last = line.a;
  }
  return last;
}

class SignalRoadTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalRoadTest, EndsTheRunItsOwnWayWithEveryFileWhole) {
  for (const char* recording : {"take.wav", "take.flac"}) {
    SCOPED_TRACE(std::string(strsignal(GetParam())) + ", " + recording);
    TempDir dir;
    ProgramOptions options = RecordingRun(dir, GetParam(), 1500);
    const auto audio = dir.path() / recording;
    const auto trace = dir.path() / "trace.txt";
    options.env["KIVOPLAY_AUDIO"] = "wav:" + audio.string();
    options.env["KIVOPLAY_TRACE"] = trace.string();
    const ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.killed_by, 0);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The break road: no closing banner, the timer put back.
    EXPECT_EQ(run.out.find("Release 3.3"), std::string::npos);
    EXPECT_EQ(testing_support::TraceFileProblem(trace), "");
    EXPECT_EQ(LastVectorWritten(trace), 0x23u);
    const auto facts = CheckRecording(audio);
    EXPECT_EQ(facts.problem, "");
    EXPECT_GT(facts.seconds(), 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalRoadTest, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// Root mean square of the samples from `from` to the end.
double RmsFrom(const std::filesystem::path& wav, double from_seconds) {
  SF_INFO info{};
  SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
  if (file == nullptr) return 0.0;
  std::vector<float> samples(static_cast<std::size_t>(info.frames));
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  const auto first = static_cast<std::size_t>(from_seconds * info.samplerate);
  double sum = 0.0;
  for (std::size_t i = first; i < samples.size(); ++i) sum += samples[i] * samples[i];
  return samples.size() > first ? std::sqrt(sum / static_cast<double>(samples.size() - first))
                                : 0.0;
}

TEST(SigKill, LeavesAWavThatAReaderTakesUpToAboutItsLastSecond) {
  // Killed while a song sounds, and while the main screen waits in silence.
  const std::pair<const char*, bool> runs[] = {
      {kPlayMelody, true},
      {"key space\nwait 2\nkey space\nwait 1000000\n", false},
  };
  for (const auto& [script, sounding] : runs) {
    SCOPED_TRACE(sounding ? "playing" : "waiting at the main screen");
    TempDir dir;
    ProgramOptions options = RecordingRun(dir, SIGKILL, 3500);
    options.script = script;
    const auto wav = dir.path() / "take.wav";
    options.env["KIVOPLAY_AUDIO"] = "wav:" + wav.string();

    // The recording's first moment is when its file appears.
    std::atomic<bool> stop = false;
    std::optional<std::chrono::steady_clock::time_point> created;
    std::thread watch([&] {
      while (!stop && !created) {
        if (std::filesystem::exists(wav)) created = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    const ProgramRun run = RunProgram(options);
    const auto killed = std::chrono::steady_clock::now();
    stop = true;
    watch.join();

    ASSERT_EQ(run.killed_by, SIGKILL);
    ASSERT_TRUE(created);
    const double recorded_for = std::chrono::duration<double>(killed - *created).count();
    const auto facts = CheckRecording(wav, /*allow_unheaded_tail=*/true);
    EXPECT_EQ(facts.problem, "");
    EXPECT_GT(facts.seconds(), recorded_for - 1.0) << "recorded for " << recorded_for << " s";
    EXPECT_LE(facts.seconds(), recorded_for);
    if (sounding) {
      EXPECT_GT(RmsFrom(wav, facts.seconds() - 0.5), 0.01);
    }
  }
}

}  // namespace
