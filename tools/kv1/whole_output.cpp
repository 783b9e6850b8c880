#include "whole_output.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

namespace kv1tool {
namespace {

constexpr std::string_view kTemporaryPrefix = ".kv1-";

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::string TemporaryName(const std::filesystem::path& output) {
  return std::string(kTemporaryPrefix) + std::to_string(getpid()) + "." +
         output.filename().string();
}

bool ProcessGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// The renames reach the disk with the folder.
void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

OutputError CannotWrite(const std::filesystem::path& output, std::string_view reason) {
  return OutputError(output.string() + ": cannot be written: " + std::string(reason));
}

void RemoveStaleTemporaries(const std::filesystem::path& folder,
                            const std::function<bool(std::string_view name)>& same_output) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, kTemporaryPrefix.size(), kTemporaryPrefix) != 0) continue;
    const std::size_t dot = name.find('.', kTemporaryPrefix.size());
    if (dot == std::string::npos || dot == kTemporaryPrefix.size()) continue;
    const std::string digits = name.substr(kTemporaryPrefix.size(), dot - kTemporaryPrefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (pid == getpid() || !same_output(std::string_view(name).substr(dot + 1))) continue;
    if (ProcessGone(pid)) std::filesystem::remove(entry.path(), ec);
  }
}

WholeOutputs::WholeOutputs(std::vector<std::filesystem::path> outputs) {
  std::set<std::filesystem::path> folders;
  for (const auto& output : outputs) folders.insert(FolderOf(output));
  for (const auto& folder : folders) {
    RemoveStaleTemporaries(folder, [&](std::string_view name) {
      for (const auto& output : outputs) {
        if (FolderOf(output) == folder && output.filename() == name) return true;
      }
      return false;
    });
  }
  for (auto& output : outputs) {
    File file;
    file.temporary = FolderOf(output) / TemporaryName(output);
    file.output = std::move(output);
    file.on_signal = std::make_unique<RemovedOnSignal>(file.temporary);
    files_.push_back(std::move(file));
  }
}

WholeOutputs::~WholeOutputs() {
  if (in_place_) return;
  for (const File& file : files_) ::unlink(file.temporary.c_str());
}

void WholeOutputs::write(std::size_t i, const std::vector<std::uint8_t>& bytes) {
  const File& file = files_[i];
  ::unlink(file.temporary.c_str());
  const int fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw CannotWrite(file.output, std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      throw CannotWrite(file.output, std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw CannotWrite(file.output, std::strerror(error));
  }
  if (::close(fd) != 0) throw CannotWrite(file.output, std::strerror(errno));
}

void WholeOutputs::sync(std::size_t i) {
  const File& file = files_[i];
  const int fd = ::open(file.temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CannotWrite(file.output, std::strerror(errno));
  const bool synced = ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!synced) throw CannotWrite(file.output, std::strerror(error));
}

void WholeOutputs::put_in_place() {
  const SignalsHeld held;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (::rename(files_[i].temporary.c_str(), files_[i].output.c_str()) != 0) {
      const int error = errno;
      // The ones already renamed go too, so that the set stays all or nothing.
      for (std::size_t k = 0; k < i; ++k) ::unlink(files_[k].output.c_str());
      throw CannotWrite(files_[i].output, std::strerror(error));
    }
  }
  in_place_ = true;
  std::set<std::filesystem::path> folders;
  for (const File& file : files_) folders.insert(FolderOf(file.output));
  for (const auto& folder : folders) SyncFolder(folder);
}

void WriteWholeFile(const std::filesystem::path& output, const std::vector<std::uint8_t>& bytes) {
  WholeOutputs outputs({output});
  outputs.write(0, bytes);
  outputs.put_in_place();
}

}  // namespace kv1tool
