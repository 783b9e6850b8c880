// DM PRINT of a 25-page song, headless on the virtual clock, against the
// same run with no printer on LPT1 (where DM PRINT does nothing): the
// difference is what printing costs.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kv1/writer.h"

namespace {

// Ten notes on each staff of every page.
kv1::Song FullSong() {
  kv1::Song song;
  for (int page = 1; page <= 25; ++page) {
    for (int staff = 1; staff <= 3; ++staff) {
      for (int i = 0; i < 10; ++i) {
        // 25 pages of three staves with ten notes each give 750 records. Along a staff the third
        // argument runs from 110 to 515. The fourth starts at 40, 180 or 320 by staff and grows by
        // one a note, so staff 3 ends at 329.
        kv1::Record r = kv1::RecordAt(page, staff, 110 + 45 * i, 40 + 140 * (staff - 1) + i, 53);
        r.pitch = static_cast<std::int16_t>(20 + i);
        r.ticks = 20;
        song.records.push_back(r);
      }
    }
  }
  return song;
}

// Owns a new temporary directory and deletes it with its contents at the end of scope. An empty
// path means none could be made, so test path() before use.
class BenchDir {
 public:
  BenchDir() {
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "kivoplay-print-XXXXXX");
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~BenchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// destination: the KIVOPLAY_LPT1 value, with PATH standing for a file of
// the run's own.
void BM_PrintTwentyFivePages(benchmark::State& state, const std::string& destination) {
  BenchDir dir;
  if (dir.path().empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::filesystem::path build = KIVOPLAY_BUILD_DIR;
  std::filesystem::copy_file(KIVOPLAY_BINARY, dir.path() / "kivoplay");
  std::filesystem::copy_file(build / "tessary.fon", dir.path() / "tessary.fon");
  kv1::WriteBytes(dir.path() / "SONG.KV1", kv1::SongFileBytes(FullSong()));
  // The unnamed stream closes at the end of this statement, so the whole script is on disk before
  // the first fork.
  std::ofstream(dir.path() / "keys") << "key space\nwait 2\nkey space\nwait 1\n"
                                        "key alt-f enter enter\nwait 1\n"
                                        "key alt-f down down down down down enter\n"
                                        "wait 2500\nkey esc y\n";
  std::string lpt1 = destination;
  // "pdf:PATH" becomes "pdf:" and the printout file's full path; "none" has no PATH and passes
  // unchanged.
  if (const auto at = lpt1.find("PATH"); at != std::string::npos) {
    lpt1.replace(at, 4, (dir.path() / "printout").string());
  }
  for (auto _ : state) {
    const pid_t pid = fork();
    // The child leaves by exec or _exit, so it never runs the destructor of dir, which would
    // delete the directory under the parent. A failed step gives status 127, which the parent
    // reports.
    if (pid == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(127);
      setenv("KIVOPLAY_VIDEO", "headless", 1);
      setenv("KIVOPLAY_KEYS", "keys", 1);
      setenv("KIVOPLAY_LPT1", lpt1.c_str(), 1);
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
      execl("./kivoplay", "./kivoplay", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("program failed");
  }
  std::error_code ec;
  // With no printer there is no such file; the error code then turns the counter into 0 instead of
  // an exception.
  const auto bytes = std::filesystem::file_size(dir.path() / "printout", ec);
  state.counters["printout_bytes"] = ec ? 0.0 : static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_PrintTwentyFivePages, no_printer, std::string("none"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintTwentyFivePages, escp_file, std::string("escp:PATH"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrintTwentyFivePages, pdf_file, std::string("pdf:PATH"))
    ->Unit(benchmark::kMillisecond);

}  // namespace
