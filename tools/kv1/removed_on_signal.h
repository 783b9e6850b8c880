#pragma once
// Files and folders kv1 makes on the way (an output under its temporary
// name, a font copied aside) are taken away again when SIGINT, SIGTERM or
// SIGHUP ends the run, which then exits with 128 plus the signal. The
// handler only unlinks the names of a fixed table and calls _exit, which is
// safe in a signal handler; nothing else runs on the way out.

#include <filesystem>

namespace kv1tool {

// Installs the handlers, and ignores SIGXFSZ so that a file-size limit
// fails the write (EFBIG) instead of ending the run.
void RemoveOnSignals();

// A name in the table while the object lives; the owner removes the file
// itself on the ordinary paths.
class RemovedOnSignal {
 public:
  enum class Kind { kFile, kFolder };
  explicit RemovedOnSignal(const std::filesystem::path& path, Kind kind = Kind::kFile);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

 private:
  int slot_;
};

// Signals held off while a set of outputs is renamed into place, so that
// the set appears whole.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

}  // namespace kv1tool
