#pragma once
// A screen nobody sees: for tests and headless runs.

#include <cstdint>

#include "pc/host_interfaces.h"

namespace host {

class HeadlessVideo final : public pc::VideoSink {
 public:
  void present(const pc::VgaSurface& surface) override;

  std::uint64_t presents() const { return presents_; }
  // Generation of the surface when it was last presented.
  std::uint64_t last_generation() const { return last_generation_; }

 private:
  std::uint64_t presents_ = 0;
  std::uint64_t last_generation_ = 0;
};

}  // namespace host
