#pragma once
// A private X server for tests that open real windows.
//
//   KIVOPLAY_START_XVFB_OR_SKIP(xvfb);   // skips when Xvfb is not installed
//   ... SDL, xdotool and the rest now reach xvfb.display() ...

#include <sys/types.h>

#include <optional>
#include <string>

namespace testsupport {

class Xvfb {
 public:
  static bool Installed();

  // Starts Xvfb on a free display (1600 x 1200, 24 bits), waits until it takes
  // connections and points DISPLAY at it.
  Xvfb();
  // Stops the server and puts DISPLAY back as it was.
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  const std::string& error() const { return error_; }

 private:
  void stop();

  pid_t pid_ = -1;
  std::string display_;
  std::string error_;
  std::optional<std::string> previous_display_;
};

}  // namespace testsupport

#define KIVOPLAY_START_XVFB_OR_SKIP(name)                                         \
  if (!::testsupport::Xvfb::Installed()) GTEST_SKIP() << "Xvfb is not installed"; \
  ::testsupport::Xvfb name;                                                       \
  ASSERT_TRUE(name.running()) << name.error()
