// Finding a file by its DOS name beside 10 or 10,000 others, as OPEN and the
// start-up do: the first look lists the directory, the others find it kept.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/dos_names.h"

namespace {

class Folder {
 public:
  explicit Folder(int files)
      : path_(std::filesystem::temp_directory_path() /
              ("kivoplay-bench-names-" + std::to_string(files))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    for (int i = 0; i < files; ++i) {
      std::ofstream(path_ / ("a long file name " + std::to_string(i) + ".txt")) << "x";
    }
    std::ofstream(path_ / "song.kv1") << "x";
    // Long unchanged, as a directory of songs is.
    std::filesystem::last_write_time(
        path_, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_FindDosEntry(benchmark::State& state) {
  const Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(pc::FindDosEntry(folder.path(), "SONG.KV1"));
  }
}
BENCHMARK(BM_FindDosEntry)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The directory changed since the last look: it is listed again.
void BM_FindDosEntryAfterAChange(benchmark::State& state) {
  const Folder folder(static_cast<int>(state.range(0)));
  auto stamp = std::filesystem::last_write_time(folder.path());
  for (auto _ : state) {
    stamp += std::chrono::seconds(1);
    std::filesystem::last_write_time(folder.path(), stamp);
    benchmark::DoNotOptimize(pc::FindDosEntry(folder.path(), "SONG.KV1"));
  }
}
BENCHMARK(BM_FindDosEntryAfterAChange)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
