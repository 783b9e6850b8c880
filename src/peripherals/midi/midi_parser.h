#pragma once
// A MIDI byte stream cut into whole messages, as a receiving instrument reads
// it: running status, real-time bytes in the middle of a message, system
// exclusive up to its end.

#include <cstdint>
#include <optional>
#include <vector>

namespace peripherals {

enum class MidiMessageKind {
  kChannel,    // 0x80 to 0xEF with its data bytes
  kSysEx,      // 0xF0 ... 0xF7, complete
  kSystem,     // system common: 0xF1, 0xF2, 0xF3, 0xF6
  kRealTime,   // 0xF8 to 0xFF, one byte
  kUnattached  // a byte no message takes: data with no status, a stray 0xF7, 0xF4, 0xF5
};

struct MidiMessage {
  MidiMessageKind kind = MidiMessageKind::kUnattached;
  // The message as it goes on the wire, with its status byte.
  std::vector<std::uint8_t> bytes;

  std::uint8_t status() const { return bytes.empty() ? 0 : bytes[0]; }
  std::uint8_t channel() const { return status() & 0x0F; }
  std::uint8_t type() const { return status() & 0xF0; }
  std::uint8_t data1() const { return bytes.size() > 1 ? bytes[1] : 0; }
  std::uint8_t data2() const { return bytes.size() > 2 ? bytes[2] : 0; }
};

class MidiParser {
 public:
  // Longer system exclusive messages are dropped rather than kept without end.
  static constexpr std::size_t kMaxSysExBytes = 65536;

  // The message this byte completes, if any.
  std::optional<MidiMessage> feed(std::uint8_t byte);

 private:
  std::optional<MidiMessage> take_data(std::uint8_t byte);

  std::uint8_t running_status_ = 0;    // 0: none
  std::vector<std::uint8_t> partial_;  // a channel or system common message
  std::vector<std::uint8_t> sysex_;
  std::size_t expected_ = 0;  // bytes the partial message needs, status included
  bool in_sysex_ = false;
  bool sysex_overflow_ = false;
};

// Data bytes after a status byte: 2, 1 or 0.
std::size_t MidiDataBytes(std::uint8_t status);

}  // namespace peripherals
