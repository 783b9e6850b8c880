/*
 * Renders the emulated machine's sound and resamples it to the device's rate, a fixed latency
 * behind the emulated clock. Events go into the mixer with their timestamps; fill renders as far
 * as it needs into history_, interpolates from there and drops what it has passed. Small drift is
 * steered away by bending the resampling ratio, larger errors by a seek or by silence. The public
 * methods take mutex_, while helpers such as seek and steer rely on their caller holding it.
 */
#include "host/audio/live_audio.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "peripherals/sound/audio_mixer.h"
#include "peripherals/sound/sample_clock.h"

namespace host {
namespace {

constexpr double kEmulatedRateHz = peripherals::kOutputRateHz;
// The ratio's interpolation: flat to about 20 kHz.
constexpr double kCutoffCycles = 0.45;
// With 16 on each side, the interpolation at read_ uses samples read_ - 15 to read_ + 16.
constexpr int kHalfTaps = 16;
constexpr double kStopbandDb = 80.0;
// Off by more than this, the output jumps: the ratio would take too long.
constexpr double kJumpSamples = kEmulatedRateHz * 6 / 1000;
// A jump catches up at most this far at a time.
constexpr double kMaxCatchUpSamples = kEmulatedRateHz;
// The steering: a second-order loop, critically damped, that settles in a
// few seconds, acting on the error smoothed over a tenth of a second.
constexpr double kLoopRadPerSecond = 2.0;
// A correction c changes the error by about -c times the rate each second, so the rate cancels and
// the loop follows s^2 + 4s + 4 = (s + 2)^2. The double root is the critical damping; changing one
// gain alone would lose it.
constexpr double kProportional = 2.0 * kLoopRadPerSecond / kEmulatedRateHz;
constexpr double kIntegral = kLoopRadPerSecond * kLoopRadPerSecond / kEmulatedRateHz;
constexpr double kSmoothingSeconds = 0.05;

double CyclesToMs(double cycles) { return cycles * 1000.0 / static_cast<double>(pc::kPitInputHz); }

}  // namespace

// A device slower than the rendering gets a lower cutoff, 0.225 at half the rate, so that
// frequencies it cannot carry do not fold back as false tones.
LiveAudio::LiveAudio(std::uint32_t device_rate_hz)
    : device_rate_hz_(device_rate_hz),
      sound_(peripherals::kOutputRateHz, peripherals::FmResampling::kLive),
      interpolator_(kCutoffCycles * std::min(1.0, device_rate_hz / kEmulatedRateHz), kHalfTaps,
                    kStopbandDb) {}

void LiveAudio::speaker_changed(pc::Cycles t, const pc::SpeakerState& state) {
  const std::lock_guard lock(mutex_);
  sound_.speaker_changed(t, state);
}

void LiveAudio::opl_write(pc::Cycles t, std::uint8_t reg, std::uint8_t value) {
  const std::lock_guard lock(mutex_);
  sound_.opl_write(t, reg, value);
}

void LiveAudio::midi_byte(pc::Cycles t, std::uint8_t byte) {
  const std::lock_guard lock(mutex_);
  sound_.midi_byte(t, byte);
}

void LiveAudio::set_midi_synth(std::unique_ptr<peripherals::MidiSynth> synth) {
  const std::lock_guard lock(mutex_);
  sound_.set_midi_synth(std::move(synth));
}

void LiveAudio::start(pc::Cycles now) {
  const std::lock_guard lock(mutex_);
  started_ = true;
  // fill stays silent until its delayed target reaches this position.
  start_position_ = position_of(now);
}

void LiveAudio::underrun() {
  const std::lock_guard lock(mutex_);
  ++underruns_;
  // Keeps the correction that follows from counting as a jump too, since dropouts() adds both
  // counters.
  after_underrun_ = true;
}

double LiveAudio::position_of(pc::Cycles t) const {
  // The fraction is kept because the steering works on errors smaller than one sample.
  return static_cast<double>(peripherals::SampleAt(t, peripherals::kOutputRateHz)) +
         peripherals::SampleFraction(t, peripherals::kOutputRateHz);
}

void LiveAudio::render_to(std::int64_t end) {
  if (end <= sound_.mixer().position()) return;
  const std::size_t have = history_.size();
  // New samples are appended, so history_ covers history_start_ up to the mixer's position and
  // history_[0] is sample history_start_.
  history_.resize(have + static_cast<std::size_t>(end - sound_.mixer().position()));
  sound_.mixer().render(end, history_.data() + have);
}

void LiveAudio::seek(double p) {
  const double whole = std::floor(p);
  std::int64_t read = static_cast<std::int64_t>(whole);
  double frac = p - whole;
  // What the interpolation reads must still be, or yet be, rendered.
  const std::int64_t earliest = history_start_ + kHalfTaps - 1;
  // Older samples are gone, so the earliest usable point is the one with 15 kept samples before
  // it.
  if (read < earliest) {
    read = earliest;
    frac = 0.0;
  }
  const auto limit = sound_.mixer().position() + static_cast<std::int64_t>(kMaxCatchUpSamples);
  // Bounds the rendering done in one call while the lock is held; the first sample needed then
  // falls exactly on the limit.
  if (read - kHalfTaps + 1 > limit) {
    read = limit + kHalfTaps - 1;
    frac = 0.0;
  }
  const std::int64_t first = read - kHalfTaps + 1;
  if (first > sound_.mixer().position()) {
    // Render what is skipped, so every device keeps its state, and drop it.
    std::vector<float> skipped(static_cast<std::size_t>(first - sound_.mixer().position()));
    sound_.mixer().render(first, skipped.data());
    // The old samples end before the first one needed. Keeping them would leave a gap and break
    // the indexing from history_start_.
    history_.clear();
    history_start_ = first;
  }
  read_ = read;
  read_frac_ = frac;
}

void LiveAudio::steer(double error_samples, std::size_t n) {
  const double seconds = static_cast<double>(n) / device_rate_hz_;
  // Weights the new error by the block's length: 512 samples at 48000 Hz last 10.7 ms and count
  // for about 0.21, while a block of 50 ms or more replaces the smoothed value outright.
  const double alpha = std::min(1.0, seconds / kSmoothingSeconds);
  smoothed_error_ += alpha * (error_samples - smoothed_error_);
  // The integral is clamped by itself as well, so a long-lasting error cannot wind it up beyond
  // what the correction can use.
  integral_ = std::clamp(integral_ + kIntegral * smoothed_error_ * seconds, -kMaxCorrection,
                         kMaxCorrection);
  correction_ =
      std::clamp(kProportional * smoothed_error_ + integral_, -kMaxCorrection, kMaxCorrection);
}

void LiveAudio::fill(std::int16_t* out, std::size_t n, pc::Cycles leaves_at) {
  const std::lock_guard lock(mutex_);
  // Checked before subtracting, as there is no clock time before 0 to aim at.
  const bool in_time = leaves_at >= kLatencyCycles;
  const double target = in_time ? position_of(leaves_at - kLatencyCycles) : 0.0;
  // The start position matters only until the first seek; after that the read position is steered
  // or moved.
  if (!started_ || (!positioned_ && (!in_time || target < start_position_))) {
    std::fill(out, out + n, std::int16_t{0});
    return;
  }
  if (!positioned_) {
    seek(target);
    positioned_ = true;
  }
  std::size_t filled = 0;
  // Positive means reading ahead of the clock, negative behind it.
  double error = static_cast<double>(read_) + read_frac_ - target;
  if (std::abs(error) > kJumpSamples) {
    if (!after_underrun_) ++jumps_;
    if (error < 0) {
      seek(target);
    } else {
      // Ahead of the clock: wait for it with silence.
      filled = std::min(n, static_cast<std::size_t>(error * device_rate_hz_ / kEmulatedRateHz));
      // The error is converted to device samples: 480 rendered samples are 240 at half the rate.
      // If the wait outlasts the block, all of it is silent, the read position stays and the next
      // call measures again.
      std::fill(out, out + filled, std::int16_t{0});
    }
    error = static_cast<double>(read_) + read_frac_ - target;
    // The smoothed value described the position before the jump.
    smoothed_error_ = 0.0;
  }
  after_underrun_ = false;
  steer(error, n);

  const double read_time = (static_cast<double>(read_) + read_frac_) *
                           static_cast<double>(pc::kPitInputHz) / kEmulatedRateHz;
  // The time from the first sounding sample's place on the clock to the block's departure, plus
  // the silence put before that sample.
  const double latency_ms =
      CyclesToMs(static_cast<double>(leaves_at) - read_time) + 1000.0 * filled / device_rate_hz_;
  latency_min_ms_ = latency_count_ == 0 ? latency_ms : std::min(latency_min_ms_, latency_ms);
  latency_max_ms_ = latency_count_ == 0 ? latency_ms : std::max(latency_max_ms_, latency_ms);
  latency_sum_ms_ += latency_ms;
  ++latency_count_;

  // Being ahead gives a positive correction and a smaller step, so the clock catches up: at equal
  // rates 0.001 makes the step about 0.999.
  const double step = kEmulatedRateHz / (device_rate_hz_ * (1.0 + correction_));
  for (std::size_t i = filled; i < n; ++i) {
    // The end is exclusive, hence the 1 beyond the last sample read. Rendering can move the
    // history's storage, so the pointer below is formed anew for each sample.
    render_to(read_ + kHalfTaps + 1);
    out[i] = peripherals::ToPcm16(
        interpolator_.at(history_.data() + (read_ - history_start_), read_frac_));
    read_frac_ += step;
    // Carries whole samples into read_ and keeps the fraction below 1: 0.75 + 0.5 moves on by 1
    // and leaves 0.25.
    const double whole = std::floor(read_frac_);
    read_ += static_cast<std::int64_t>(whole);
    read_frac_ -= whole;
  }
  // The next block still needs the 15 samples before read_. history_start_ must move with the
  // erase, or each index would be off.
  const std::int64_t keep_from = read_ - kHalfTaps + 1;
  if (keep_from > history_start_) {
    history_.erase(history_.begin(), history_.begin() + (keep_from - history_start_));
    history_start_ = keep_from;
  }
}

std::uint64_t LiveAudio::late_events() const {
  const std::lock_guard lock(mutex_);
  return sound_.mixer().late_events();
}

std::uint64_t LiveAudio::underruns() const {
  const std::lock_guard lock(mutex_);
  return underruns_;
}

std::uint64_t LiveAudio::jumps() const {
  const std::lock_guard lock(mutex_);
  return jumps_;
}

std::uint64_t LiveAudio::dropouts() const {
  const std::lock_guard lock(mutex_);
  // Adds the counters directly, because underruns() and jumps() would lock mutex_ a second time.
  return underruns_ + jumps_;
}

double LiveAudio::latency_min_ms() const {
  const std::lock_guard lock(mutex_);
  return latency_min_ms_;
}

double LiveAudio::latency_mean_ms() const {
  const std::lock_guard lock(mutex_);
  // Before the first measured block the mean is 0 instead of a division by zero.
  return latency_count_ == 0 ? 0.0 : latency_sum_ms_ / static_cast<double>(latency_count_);
}

double LiveAudio::latency_max_ms() const {
  const std::lock_guard lock(mutex_);
  return latency_max_ms_;
}

}  // namespace host
