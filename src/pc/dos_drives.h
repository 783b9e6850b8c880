#pragma once
// DOS drives mapped to host directories, with a current directory per drive
// and DOS paths resolved case-insensitively.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine_config.h"

namespace pc {

class DosDrives {
 public:
  explicit DosDrives(const MachineConfig& config);

  int current_drive() const { return current_; }  // 1 = A
  bool set_current_drive(int drive);
  bool drive_exists(int drive) const;

  // "C:\DIR\SUB" of the current drive.
  std::string current_path() const;
  bool change_directory(std::string_view dos_path);

  // The host path a DOS path names. With must_exist false the last part may
  // be missing (a file about to be created) and keeps its spelling.
  std::optional<std::filesystem::path> resolve(std::string_view dos_path, bool must_exist) const;
  // The DOS path of a host path on a mapped drive.
  std::optional<std::string> dos_path_of(const std::filesystem::path& host_path) const;
  // Maps the highest free drive letter to a host directory (as SUBST does);
  // 0 when every letter is taken.
  int substitute(const std::filesystem::path& host_dir);

 private:
  struct Resolved {
    int drive = 0;
    std::string directory;  // "\A\B"
  };
  std::optional<Resolved> resolve_directory(std::string_view dos_path) const;
  std::optional<std::filesystem::path> host_directory(int drive, const std::string& dir) const;

  std::array<std::optional<std::filesystem::path>, 26> roots_{};
  std::array<std::string, 26> current_dirs_{};
  int current_ = 3;
};

}  // namespace pc
