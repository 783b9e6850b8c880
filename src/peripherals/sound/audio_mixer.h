#pragma once
// The one mixer: speaker, OPL2 and the MIDI synthesizer rendered from their
// timestamped events into one mono stream at the output rate.

#include <cstdint>
#include <memory>
#include <vector>

#include "pc/sound_events.h"
#include "peripherals/sound/midi_synth.h"
#include "peripherals/sound/opl_renderer.h"
#include "peripherals/sound/speaker_synth.h"

namespace peripherals {

class AudioMixer {
 public:
  explicit AudioMixer(std::uint32_t rate_hz);

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state) { speaker_.change(t, state); }
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) { opl_.write(t, reg, value); }
  // Without a synthesizer MIDI bytes are dropped.
  void midi_byte(pc::Cycles t, std::uint8_t byte) {
    if (synth_) synth_->midi_byte(t, byte);
  }
  // The synthesizer starts at the mixer's position.
  void set_midi_synth(std::unique_ptr<MidiSynth> synth);
  const MidiSynth* midi_synth() const { return synth_.get(); }

  // Renders samples [position(), end); every event before the time of
  // sample end + lookahead_samples() must have been given.
  void render(std::int64_t end, float* out);
  std::int64_t position() const { return position_; }
  int lookahead_samples() const;
  std::uint32_t rate_hz() const { return rate_hz_; }
  std::uint64_t late_events() const {
    return speaker_.late_events() + opl_.late_writes() + (synth_ ? synth_->late_events() : 0);
  }

 private:
  std::uint32_t rate_hz_;
  SpeakerSynth speaker_;
  OplRenderer opl_;
  std::unique_ptr<MidiSynth> synth_;
  std::vector<float> fm_;
  std::int64_t position_ = 0;
  // The speaker's DC blocker: it swings between 0 and full, not around 0.
  double dc_in_ = 0.0;
  double dc_out_ = 0.0;
  double dc_pole_ = 0.0;
};

// Float to 16-bit with clipping.
std::int16_t ToPcm16(float v);

}  // namespace peripherals
