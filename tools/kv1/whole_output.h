#pragma once
// kv1's outputs, whole or not at all: each is written under a temporary
// name in its own folder (".kv1-PID.NAME", so that the extension still
// tells the format), flushed to disk and renamed over the output once
// complete. A set of outputs (the pages as PNG files) is renamed together;
// on any failure every temporary goes and the outputs stay as they were.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "removed_on_signal.h"

namespace kv1tool {

// An output that could not be written, named with the reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "FILE: cannot be written: REASON".
OutputError CannotWrite(const std::filesystem::path& output, std::string_view reason);

// Removes the temporaries left in folder by runs that no longer exist, for
// the outputs whose names same_output takes.
void RemoveStaleTemporaries(const std::filesystem::path& folder,
                            const std::function<bool(std::string_view name)>& same_output);

class WholeOutputs {
 public:
  // Reserves a temporary name beside each output, after removing the stale
  // ones of the same outputs.
  explicit WholeOutputs(std::vector<std::filesystem::path> outputs);
  ~WholeOutputs();
  WholeOutputs(const WholeOutputs&) = delete;
  WholeOutputs& operator=(const WholeOutputs&) = delete;

  const std::filesystem::path& temporary(std::size_t i) const { return files_[i].temporary; }
  // Writes bytes as temporary i, flushed to disk.
  void write(std::size_t i, const std::vector<std::uint8_t>& bytes);
  // Flushes to disk temporary i, written and closed by another writer.
  void sync(std::size_t i);
  // Every temporary renamed over its output, signals held off meanwhile.
  void put_in_place();

 private:
  struct File {
    std::filesystem::path output;
    std::filesystem::path temporary;
    std::unique_ptr<RemovedOnSignal> on_signal;
  };
  std::vector<File> files_;
  bool in_place_ = false;
};

// One output written whole from bytes.
void WriteWholeFile(const std::filesystem::path& output, const std::vector<std::uint8_t>& bytes);

}  // namespace kv1tool
