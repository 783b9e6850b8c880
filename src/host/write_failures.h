#pragma once
// Files a run writes as it goes: recordings, the trace, printer output (and
// print jobs for CUPS), MIDI files. A write that fails is reported here, once per file, on one line
// of standard error naming the file and the reason; the writer then closes the file valid up to
// there and the program goes on. A run with a failure ends with a non-zero exit status, so that no
// lost output passes for success.

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace host {

class WriteFailures {
 public:
  // The exit status of a run that would otherwise have ended with 0.
  static constexpr int kExitStatus = 3;
  // What a file closed valid at the failure holds.
  static constexpr std::string_view kKeptUpToThere = "it is kept as written up to there";

  explicit WriteFailures(std::FILE* report_to = stderr) : report_to_(report_to) {}
  WriteFailures(const WriteFailures&) = delete;
  WriteFailures& operator=(const WriteFailures&) = delete;

  // what: "the recording", "the trace", ...; reason: why the write failed
  // (strerror's text); what_remains: what the reader finds of it now. Later
  // failures of the same file are not repeated.
  void report(std::string_view what, const std::filesystem::path& file, std::string_view reason,
              std::string_view what_remains = kKeptUpToThere);
  // For output lost piece by piece (each printout a printer loses): told
  // every time. where names the destination, a file or a queue.
  void report_each(std::string_view what, std::string_view where, std::string_view reason,
                   std::string_view what_remains);
  bool any() const;
  // The run's exit status given the program's own.
  int exit_status(int program_status) const;

 private:
  void write_line(std::string_view what, std::string_view where, std::string_view reason,
                  std::string_view what_remains);

  std::FILE* report_to_;
  mutable std::mutex mutex_;
  std::set<std::string> failed_;  // the destinations that failed
};

}  // namespace host
