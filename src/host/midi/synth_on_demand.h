#pragma once
// The embedded synthesizer, loaded only when MIDI is about to play: when a
// MIDI interface is made ready, or failing that at its first byte. A run
// that plays on the speaker or FM never reads the soundfont's samples.

#include <cstdint>
#include <filesystem>
#include <string>

#include "host/audio/mixed_sound_output.h"
#include "pc/host_interfaces.h"

namespace host {

class SynthOnDemand final : public pc::MidiSink {
 public:
  // soundfont has passed SoundfontProblem; audio must outlive this.
  SynthOnDemand(MixedSoundOutput& audio, std::filesystem::path soundfont)
      : audio_(audio), soundfont_(std::move(soundfont)) {}

  void ready(pc::Cycles t) override;
  void midi_byte(pc::Cycles t, std::uint8_t byte) override;

  bool loaded() const { return state_ == State::kLoaded; }
  // The soundfont could not be loaded: MIDI played silently.
  bool failed() const { return state_ == State::kFailed; }
  // Loads made at a byte instead of ahead of it: the byte may have come late.
  std::uint64_t late_loads() const { return late_loads_; }

 private:
  enum class State { kWaiting, kLoaded, kFailed };
  void load();

  MixedSoundOutput& audio_;
  std::filesystem::path soundfont_;
  State state_ = State::kWaiting;
  std::uint64_t late_loads_ = 0;
};

}  // namespace host
