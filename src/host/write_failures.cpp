/*
 * Reports failed writes and remembers their destinations in one set, from which any and
 * exit_status judge the run. One mutex guards both the set and the output, so lines from different
 * threads do not mix.
 */
#include "host/write_failures.h"

namespace host {

void WriteFailures::report(std::string_view what, const std::filesystem::path& file,
                           std::string_view reason, std::string_view what_remains) {
  const std::lock_guard lock(mutex_);
  if (!failed_.insert(file.string()).second) return;
  write_line(what, file.native(), reason, what_remains);
}

void WriteFailures::report_each(std::string_view what, std::string_view where,
                                std::string_view reason, std::string_view what_remains) {
  const std::lock_guard lock(mutex_);
  // The set is shared with report: a later report of the same name stays silent, while this method
  // prints each time.
  failed_.insert(std::string(where));
  write_line(what, where, reason, what_remains);
}

// Call with mutex_ held. The precisions are needed because a string_view need not end in a null.
void WriteFailures::write_line(std::string_view what, std::string_view where,
                               std::string_view reason, std::string_view what_remains) {
  std::fprintf(report_to_, "kivoplay: writing %.*s %.*s failed: %.*s; %.*s\n",
               static_cast<int>(what.size()), what.data(), static_cast<int>(where.size()),
               where.data(), static_cast<int>(reason.size()), reason.data(),
               static_cast<int>(what_remains.size()), what_remains.data());
  std::fflush(report_to_);
}

bool WriteFailures::any() const {
  const std::lock_guard lock(mutex_);
  return !failed_.empty();
}

int WriteFailures::exit_status(int program_status) const {
  return program_status == 0 && any() ? kExitStatus : program_status;
}

}  // namespace host
