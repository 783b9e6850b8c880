#include "peripherals/midi/midiator_sim.h"

namespace peripherals {

void MidiatorSim::transmit(pc::Cycles t, std::uint8_t byte) {
  if (midi_ != nullptr) midi_->midi_byte(t, byte);
}

void MidiatorSim::set_modem_control(pc::Cycles t, bool dtr, bool rts) {
  const bool probing = dtr && !rts;
  if (probing && !probing_) probing_since_ = t;
  probing_ = probing;
  // Both lines up: the kit has found it and set it for playing.
  const bool playing = dtr && rts;
  if (playing && !playing_ && midi_ != nullptr) midi_->ready(t);
  playing_ = playing;
}

// Event k (from 1) stands floor((2k - 1) P / 2N) after the start; it is at or
// before t exactly when 2k - 1 <= (2N (d + 1) - 1) / P, d = t - start.
std::uint64_t MidiatorSim::events_until(pc::Cycles t) const {
  if (!probing_ || events_per_probe_ == 0 || t < probing_since_) return 0;
  const std::uint64_t d = t - probing_since_;
  const std::uint64_t m = (2 * events_per_probe_ * (d + 1) - 1) / kProbeCycles;
  return (m + 1) / 2;
}

std::uint32_t MidiatorSim::line_events(pc::Cycles since, pc::Cycles until) {
  if (until <= since) return 0;
  return static_cast<std::uint32_t>(events_until(until) - events_until(since));
}

std::optional<pc::Cycles> MidiatorSim::next_line_event(pc::Cycles after) const {
  if (!probing_ || events_per_probe_ == 0) return std::nullopt;
  const std::uint64_t k = events_until(after) + 1;
  return probing_since_ + (2 * k - 1) * kProbeCycles / (2 * events_per_probe_);
}

}  // namespace peripherals
