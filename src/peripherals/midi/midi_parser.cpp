/*
 * Assembles MIDI messages one byte at a time. Status bytes are sorted in feed, which sets how many
 * bytes to expect, and data bytes go to take_data, which completes channel and system common
 * messages. System exclusive collects in a buffer of its own until 0xF7.
 */
#include "peripherals/midi/midi_parser.h"

namespace peripherals {
namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;

MidiMessage Single(MidiMessageKind kind, std::uint8_t byte) { return MidiMessage{kind, {byte}}; }

}  // namespace

// Expects a status byte; a data byte would fall into the first default and yield 2.
std::size_t MidiDataBytes(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
      return 1;
    case 0xF0:
      break;
    default:
      return 2;
  }
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 1;
    case 0xF2:
      return 2;
    default:
      return 0;
  }
}

std::optional<MidiMessage> MidiParser::feed(std::uint8_t byte) {
  // Returned before any state changes, so a clock byte between a note's data bytes does not
  // disturb it.
  if (byte >= kFirstRealTime) return Single(MidiMessageKind::kRealTime, byte);
  if (byte < 0x80) return take_data(byte);

  // Any other status byte ends what came before; an unfinished message or a
  // system exclusive without its end byte is lost, as an instrument loses it.
  const bool sysex_was_open = in_sysex_;
  in_sysex_ = false;
  partial_.clear();
  expected_ = 0;
  if (byte == kSysExEnd) {
    if (!sysex_was_open) return Single(MidiMessageKind::kUnattached, byte);
    std::vector<std::uint8_t> done;
    done.swap(sysex_);
    if (sysex_overflow_) return std::nullopt;
    done.push_back(byte);
    return MidiMessage{MidiMessageKind::kSysEx, std::move(done)};
  }
  sysex_.clear();
  if (byte == kSysExStart) {
    running_status_ = 0;
    in_sysex_ = true;
    sysex_overflow_ = false;
    sysex_.push_back(byte);
    return std::nullopt;
  }
  if (byte >= 0xF0) {
    running_status_ = 0;
    if (byte == 0xF4 || byte == 0xF5) return Single(MidiMessageKind::kUnattached, byte);
    if (MidiDataBytes(byte) == 0) return Single(MidiMessageKind::kSystem, byte);
    partial_.push_back(byte);
    expected_ = 1 + MidiDataBytes(byte);
    return std::nullopt;
  }
  running_status_ = byte;
  partial_.push_back(byte);
  expected_ = 1 + MidiDataBytes(byte);
  return std::nullopt;
}

std::optional<MidiMessage> MidiParser::take_data(std::uint8_t byte) {
  if (in_sysex_) {
    // Keeps one place for the end byte: at most 65,535 bytes are stored, and 0xF7 makes 65,536.
    if (sysex_.size() + 1 >= kMaxSysExBytes) {
      sysex_overflow_ = true;
    } else {
      sysex_.push_back(byte);
    }
    return std::nullopt;
  }
  if (partial_.empty()) {
    if (running_status_ == 0) return Single(MidiMessageKind::kUnattached, byte);
    // Running status: after 90 3C 40, the bytes 3E 40 become 90 3E 40.
    partial_.push_back(running_status_);
    expected_ = 1 + MidiDataBytes(running_status_);
  }
  partial_.push_back(byte);
  if (partial_.size() < expected_) return std::nullopt;
  const MidiMessageKind kind =
      partial_[0] >= 0xF0 ? MidiMessageKind::kSystem : MidiMessageKind::kChannel;
  MidiMessage done{kind, std::move(partial_)};
  // A moved-from vector has no specified content, and the next data byte relies on this one being
  // empty.
  partial_.clear();
  expected_ = 0;
  return done;
}

}  // namespace peripherals
