#include "peripherals/sound/machine_sound.h"

namespace peripherals {

MachineSound::MachineSound(std::uint32_t rate_hz, FmResampling resampling)
    : speaker_(rate_hz), fm_(rate_hz, resampling) {
  // In this order: the speaker, then FM added to it, then the synthesizer.
  mixer_.attach(speaker_);
  mixer_.attach(fm_);
  mixer_.attach(midi_);
}

}  // namespace peripherals
