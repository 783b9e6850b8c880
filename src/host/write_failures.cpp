#include "host/write_failures.h"

namespace host {

void WriteFailures::report(std::string_view what, const std::filesystem::path& file,
                           std::string_view reason) {
  const std::lock_guard lock(mutex_);
  if (!failed_.insert(file).second) return;
  std::fprintf(report_to_,
               "kivoplay: writing %.*s %s failed: %.*s; it is kept as written up to there\n",
               static_cast<int>(what.size()), what.data(), file.c_str(),
               static_cast<int>(reason.size()), reason.data());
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
