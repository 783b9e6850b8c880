#pragma once
// The folder the player starts in, from which it reads tessary.fon: the
// font's own folder, so that nothing is copied. Only when the font goes by
// another name there is it copied to a folder of kv1's own in TMPDIR, which
// goes however the run ends. The player plays on kv1's device, never on
// what a sounder.txt there says.

#include <filesystem>
#include <memory>

#include "removed_on_signal.h"

namespace kv1tool {

class ProgramFolder {
 public:
  explicit ProgramFolder(const std::filesystem::path& fonts);
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path copy_;  // empty when the font's own folder serves
  std::unique_ptr<RemovedOnSignal> folder_on_signal_;
  std::unique_ptr<RemovedOnSignal> copy_on_signal_;
};

}  // namespace kv1tool
