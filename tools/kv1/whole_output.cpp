/*
 * Writes each output under a temporary name beside it and renames it over the output once its
 * bytes are on disk. A WholeOutputs first clears leftovers of dead runs and reserves names; write
 * or sync must then succeed for each index before put_in_place renames the set. Destroying it
 * without a finished put_in_place removes the temporaries, so an exception on the way needs no
 * clearing up by the caller.
 */
#include "whole_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include "host/files/folder_of.h"
#include "host/files/stale_temporaries.h"
#include "host/files/write_all.h"

namespace kv1tool {
namespace {

constexpr std::string_view kTemporaryPrefix = ".kv1-";

// The process id keeps two runs writing the same output apart.
std::string TemporaryName(const std::filesystem::path& output) {
  return std::string(kTemporaryPrefix) + std::to_string(getpid()) + "." +
         output.filename().string();
}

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
  host::RemoveStaleTemporaries(folder, [&same_output](std::string_view name) {
    // In ".kv1-123.song.png" the first dot after the prefix ends the process id 123, and the rest,
    // "song.png", is the output's name; later dots belong to it.
    const std::size_t dot = name.find('.', kTemporaryPrefix.size());
    if (!name.starts_with(kTemporaryPrefix) || dot == std::string_view::npos ||
        !same_output(name.substr(dot + 1))) {
      return std::optional<pid_t>();
    }
    return host::ProcessIdIn(name.substr(kTemporaryPrefix.size(), dot - kTemporaryPrefix.size()));
  });
}

WholeOutputs::WholeOutputs(std::vector<std::filesystem::path> outputs) {
  std::set<std::filesystem::path> folders;
  for (const auto& output : outputs) folders.insert(host::FolderOf(output));
  for (const auto& folder : folders) {
    RemoveStaleTemporaries(folder, [&](std::string_view name) {
      for (const auto& output : outputs) {
        if (host::FolderOf(output) == folder && output.filename() == name) return true;
      }
      return false;
    });
  }
  for (auto& output : outputs) {
    File file;
    // Built from output before the next line moves it away.
    file.temporary = host::FolderOf(output) / TemporaryName(output);
    file.output = std::move(output);
    file.on_signal = std::make_unique<RemovedOnSignal>(file.temporary);
    files_.push_back(std::move(file));
  }
}

WholeOutputs::~WholeOutputs() {
  if (in_place_) return;
  // A temporary that was never made or is already renamed just fails to unlink, which is ignored.
  for (const File& file : files_) ::unlink(file.temporary.c_str());
}

void WholeOutputs::write(std::size_t i, const std::vector<std::uint8_t>& bytes) {
  const File& file = files_[i];
  ::unlink(file.temporary.c_str());
  // O_EXCL refuses an existing name, which is why the unlink comes first.
  const int fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw CannotWrite(file.output, std::strerror(errno));
  if (const int error = host::WriteAll(fd, bytes.data(), bytes.size()).error; error != 0) {
    ::close(fd);
    throw CannotWrite(file.output, std::strerror(error));
  }
  if (::fsync(fd) != 0) {
    // Kept before close, which may set errno itself.
    const int error = errno;
    ::close(fd);
    throw CannotWrite(file.output, std::strerror(error));
  }
  // close can still report a write error, so its result counts too.
  if (::close(fd) != 0) throw CannotWrite(file.output, std::strerror(errno));
}

void WholeOutputs::sync(std::size_t i) {
  const File& file = files_[i];
  const int fd = ::open(file.temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw CannotWrite(file.output, std::strerror(errno));
  // fsync flushes the file's data whichever descriptor wrote it, so one opened for reading will
  // do.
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
  // Set only after the last rename, so that a failure before it leaves the destructor to remove
  // the remaining temporaries.
  in_place_ = true;
  std::set<std::filesystem::path> folders;
  for (const File& file : files_) folders.insert(host::FolderOf(file.output));
  for (const auto& folder : folders) SyncFolder(folder);
}

void WriteWholeFile(const std::filesystem::path& output, const std::vector<std::uint8_t>& bytes) {
  WholeOutputs outputs({output});
  outputs.write(0, bytes);
  outputs.put_in_place();
}

}  // namespace kv1tool
