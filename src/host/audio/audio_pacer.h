#pragma once
// Tells the sound output how far the emulated clock has come, also while
// nothing sounds, so a recording keeps up with the run. It rides along with
// the inputs because the machine polls them as its time passes.

#include "host/audio/mixed_sound_output.h"
#include "pc/host_interfaces.h"

namespace host {

class AudioPacer final : public pc::InputSource {
 public:
  explicit AudioPacer(MixedSoundOutput& audio) : audio_(audio) {}

  void poll(pc::InputContext& ctx, bool) override { audio_.keep_up(ctx.now()); }
  std::optional<pc::Cycles> next_due(const pc::InputContext&) const override {
    return std::nullopt;
  }

 private:
  MixedSoundOutput& audio_;
};

}  // namespace host
