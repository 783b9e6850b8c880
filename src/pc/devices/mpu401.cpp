#include "pc/devices/mpu401.h"

namespace pc {
namespace {

constexpr std::uint8_t kNoData = 0x80;
constexpr std::uint8_t kAcknowledge = 0xFE;
constexpr std::uint8_t kReset = 0xFF;
constexpr std::uint8_t kEnterUartMode = 0x3F;
// What a read of an empty data port gives.
constexpr std::uint8_t kIdleData = 0xFF;

}  // namespace

Mpu401::Mpu401(const Clock& clock, PortBus& bus, Trace& trace, MidiSink* sink)
    : clock_(clock), trace_(trace), sink_(sink) {
  bus.attach(
      kDataPort, [this] { return read_data(); }, [this](std::uint8_t v) { write_data(v); });
  bus.attach(
      kStatusPort, [this] { return status(); }, [this](std::uint8_t v) { write_command(v); });
}

std::uint8_t Mpu401::status() const { return answers_.empty() ? kNoData : 0; }

std::uint8_t Mpu401::read_data() {
  if (answers_.empty()) return kIdleData;
  const std::uint8_t byte = answers_.front();
  answers_.pop_front();
  return byte;
}

void Mpu401::write_command(std::uint8_t command) {
  if (uart_mode_) {
    if (command != kReset) return;
    uart_mode_ = false;
  } else if (command == kEnterUartMode) {
    uart_mode_ = true;
    if (sink_ != nullptr) sink_->ready(clock_.event_time());
  }
  answers_.push_back(kAcknowledge);
}

void Mpu401::write_data(std::uint8_t value) {
  // In intelligent mode data bytes belong to commands this interface does
  // not take; they never reach the cable.
  if (!uart_mode_) return;
  const Cycles t = clock_.event_time();
  trace_.event("midi", value);
  if (sink_ != nullptr) sink_->midi_byte(t, value);
}

}  // namespace pc
