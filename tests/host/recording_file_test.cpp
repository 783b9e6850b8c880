// Recordings as files: whole at every moment a run could be killed, and
// whole up to there when a write fails.

#include "host/audio/recording_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <vector>

#include "support/program_run.h"
#include "support/recording_check.h"

namespace {

using testing_support::CheckRecording;
using testing_support::TempDir;

constexpr std::uint32_t kRateHz = 48000;
constexpr std::size_t kBlock = 4096;
constexpr int kBlocks = 40;

// A tone that changes from block to block, so that FLAC frames differ.
std::vector<std::int16_t> Block(int index) {
  std::vector<std::int16_t> samples(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) {
    const double t = static_cast<double>(index * kBlock + i) / kRateHz;
    samples[i] = static_cast<std::int16_t>(9000 * std::sin(2 * M_PI * (220 + 20 * index) * t));
  }
  return samples;
}

TEST(RecordingFile, AWavIsWholeAfterEveryBlockAsAKilledRunLeavesIt) {
  TempDir dir;
  const auto path = dir.path() / "take.wav";
  host::WriteFailures failures;
  host::RecordingFile file(path, kRateHz, failures);
  EXPECT_EQ(CheckRecording(path).problem, "") << "before the first block";
  for (int b = 0; b < 5; ++b) {
    ASSERT_TRUE(file.write(Block(b).data(), kBlock));
    // Read as it stands, the writer still open: what SIGKILL would leave.
    const auto facts = CheckRecording(path);
    EXPECT_EQ(facts.problem, "") << "after block " << b;
    EXPECT_EQ(facts.frames, (b + 1) * kBlock);
  }
  EXPECT_FALSE(failures.any());
}

struct LimitCase {
  const char* name;
  std::uint64_t limit_bytes;  // 0: no limit
  bool created;               // the file could be begun at all
};

struct Recorded {
  int status = -1;     // 0 written, 2 the file could not be created
  std::string report;  // what the child's write failures said
};

// Writes kBlocks blocks in a child whose files may not grow past the limit;
// its report comes back through a pipe, which no limit cuts.
Recorded RecordUnderLimit(const std::filesystem::path& path, std::uint64_t limit_bytes) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    std::FILE* out = fdopen(pipe_fds[1], "w");
    if (limit_bytes > 0) {
      const rlimit limit{limit_bytes, limit_bytes};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    int status = 0;
    {
      host::WriteFailures failures(out);
      try {
        host::RecordingFile file(path, kRateHz, failures);
        for (int b = 0; b < kBlocks; ++b) file.write(Block(b).data(), kBlock);
      } catch (const std::exception&) {
        status = 2;
      }
    }
    std::fclose(out);
    _exit(status);
  }
  close(pipe_fds[1]);
  Recorded recorded;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    recorded.report.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  recorded.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return recorded;
}

TEST(RecordingFile, AWriteThatFailsIsReportedOnceAndTheFileEndsWholeBeforeIt) {
  const LimitCase cases[] = {
      {"take.wav", 0, true},      {"take.flac", 0, true},   {"take.wav", 30000, true},
      {"take.flac", 20000, true}, {"take.flac", 100, true},  // inside the first frame
      {"take.flac", 60, false},                              // inside the metadata
      {"take.wav", 20, false},                               // inside the header
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limited to " + std::to_string(c.limit_bytes));
    TempDir dir;
    const auto path = dir.path() / c.name;
    const Recorded recorded = RecordUnderLimit(path, c.limit_bytes);
    if (!c.created) {
      EXPECT_EQ(recorded.status, 2);
      continue;
    }
    ASSERT_EQ(recorded.status, 0);
    const auto facts = CheckRecording(path);
    EXPECT_EQ(facts.problem, "");
    if (c.limit_bytes == 0) {
      EXPECT_EQ(facts.frames, kBlocks * kBlock);
      EXPECT_EQ(recorded.report, "");
      continue;
    }
    EXPECT_LE(std::filesystem::file_size(path), c.limit_bytes);
    EXPECT_LT(facts.frames, kBlocks * kBlock);
    // One line, naming the file and why.
    const std::string& text = recorded.report;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_NE(text.find("File too large"), std::string::npos) << text;
  }
}

}  // namespace
