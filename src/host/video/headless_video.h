#pragma once
// A screen nobody sees: for tests and headless runs.

#include "pc/host_interfaces.h"

namespace host {

class HeadlessVideo final : public pc::VideoSink {
 public:
  void present(const pc::VgaSurface&) override {}
};

}  // namespace host
