#pragma once
// The sound card in real time, apart from any sound interface. The machine's
// thread hands over its timestamped events; the device's thread asks for
// each buffer and says when the buffer's first sample leaves the output
// buffer. Samples leave a fixed latency after their emulated time. The
// card's clock and the emulated one drift apart: a slow change of the
// resampling ratio, too small to hear, takes that up. Only what the ratio
// cannot take up (a device that stalled, a suspended machine) makes the
// output jump to where it belongs.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pc/clock.h"
#include "pc/sound_events.h"
#include "peripherals/sound/machine_sound.h"
#include "peripherals/sound/sinc_interpolator.h"

namespace host {

class LiveAudio {
 public:
  // From an event's emulated time to its first sample leaving the output.
  static constexpr pc::Cycles kLatencyCycles = pc::kPitInputHz / 50;  // 20 ms
  // The largest change of rate the ratio makes (about 9 cents).
  static constexpr double kMaxCorrection = 0.005;

  explicit LiveAudio(std::uint32_t device_rate_hz);

  void speaker_changed(pc::Cycles t, const pc::SpeakerState& state);
  void opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value);
  void midi_byte(pc::Cycles t, std::uint8_t byte);
  void set_midi_synth(std::unique_ptr<peripherals::MidiSynth> synth);
  // Sound from this emulated time on is heard.
  void start(pc::Cycles now);

  // The next n samples. The first leaves the output buffer at emulated time
  // leaves_at, the others one device sample apart.
  void fill(std::int16_t* out, std::size_t n, pc::Cycles leaves_at);
  // The device ran dry before the buffer it asks for next.
  void underrun();

  std::uint64_t late_events() const;
  std::uint64_t underruns() const;
  std::uint64_t jumps() const;
  // Underruns and jumps: each heard as a gap or a skip. A jump that only
  // catches up after an underrun is part of it.
  std::uint64_t dropouts() const;
  // From an event's emulated time to its first sample leaving the output
  // buffer, as the buffers have gone out.
  double latency_min_ms() const;
  double latency_mean_ms() const;
  double latency_max_ms() const;

 private:
  // Emulated sample position (at the mixer's rate) of emulated time t.
  double position_of(pc::Cycles t) const;
  // Moves the read position to p, rendering what lies between.
  void seek(double p);
  // Renders the mixer so that the history reaches past sample end.
  void render_to(std::int64_t end);
  void steer(double error_samples, std::size_t n);

  mutable std::mutex mutex_;
  std::uint32_t device_rate_hz_;
  peripherals::MachineSound sound_;
  peripherals::SincInterpolator interpolator_;
  // Mixer samples from history_start_ to the mixer's position.
  std::vector<float> history_;
  std::int64_t history_start_ = 0;
  // The emulated sample the next device sample is taken at.
  std::int64_t read_ = 0;
  double read_frac_ = 0.0;

  bool started_ = false;
  bool positioned_ = false;
  double start_position_ = 0.0;
  double correction_ = 0.0;
  double integral_ = 0.0;
  double smoothed_error_ = 0.0;

  std::uint64_t underruns_ = 0;
  std::uint64_t jumps_ = 0;
  bool after_underrun_ = false;
  double latency_sum_ms_ = 0.0;
  double latency_min_ms_ = 0.0;
  double latency_max_ms_ = 0.0;
  std::uint64_t latency_count_ = 0;
};

}  // namespace host
