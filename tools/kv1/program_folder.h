#pragma once
// The folder the player starts in, from which it reads tessary.fon and
// sounder.txt: the font's own folder, so that nothing is copied. Only when
// the font goes by another name there, or a sounder.txt beside it names
// another device than kv1's, is the font copied to a folder of kv1's own in
// TMPDIR, which goes however the run ends.

#include <filesystem>
#include <memory>

#include "removed_on_signal.h"

namespace kv1tool {

class ProgramFolder {
 public:
  // device: the digit sounder.txt would hold.
  ProgramFolder(const std::filesystem::path& fonts, int device);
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
