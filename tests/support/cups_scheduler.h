#pragma once
// A CUPS scheduler of the test's own: configuration, spool and logs in a
// temporary directory, listening on a free loopback port, and libcups in
// this process pointed at it. It needs cupsd, lpadmin and root.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace testing_support {

class CupsScheduler {
 public:
  CupsScheduler();
  ~CupsScheduler();
  CupsScheduler(const CupsScheduler&) = delete;
  CupsScheduler& operator=(const CupsScheduler&) = delete;

  // False when it could not be started; why_not() says why.
  bool running() const { return pid_ > 0; }
  const std::string& why_not() const { return why_not_; }

  // Ends the scheduler, as when it goes away during a run; libcups is left
  // pointed at its port, where nothing answers now.
  void stop();

  // Runs a CUPS administration command (lpadmin, cupsreject, ...) against
  // this scheduler; false, with its output in why_not(), when it fails.
  bool admin(const std::string& command);
  // A queue that prints to a file, accepting jobs.
  bool add_queue(const std::string& name);

  // The documents of the jobs received so far, oldest first.
  std::vector<std::filesystem::path> job_documents() const;

 private:
  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool started_ = false;
  std::string why_not_;
};

// A loopback port nothing listens on (at the moment of asking).
int FreeLoopbackPort();

}  // namespace testing_support
