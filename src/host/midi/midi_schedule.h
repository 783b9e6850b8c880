#pragma once
// What a sequencer port needs beyond the kernel: the queue time at which each
// message plays, how far the machine may run ahead of the queue, the keys
// left sounding and the messages that silence them; and the port a client
// and port name mean.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/clock.h"
#include "peripherals/midi/midi_parser.h"

namespace host {

struct SequencerPort {
  int client = 0;
  std::string client_name;
  int port = 0;
  std::string port_name;
  bool writable = false;  // takes events from other clients
};

struct PortAddress {
  int client = 0;
  int port = 0;
};

// The port client and port name, each a number or a name as `aconnect -l`
// shows it; otherwise one line saying why none is.
std::variant<PortAddress, std::string> FindSequencerPort(const std::vector<SequencerPort>& ports,
                                                         std::string_view client,
                                                         std::string_view port);

struct TimedMessage {
  std::int64_t queue_ns = 0;  // on the queue, which starts at the run's start
  peripherals::MidiMessage message;
};

class MidiSchedule {
 public:
  // A message plays this long after its emulated time, so that the unevenness
  // of the machine's own progress is not heard.
  static constexpr std::int64_t kLatencyNs = 20'000'000;
  // A port plays in real time: a machine on the virtual clock is held back
  // when it runs further ahead of the queue than this.
  static constexpr std::int64_t kMaxLeadNs = 500'000'000;

  void start(pc::Cycles origin) { origin_ = origin; }
  std::int64_t queue_ns(pc::Cycles t) const;
  // The message this byte completes, with its time. Bytes no instrument
  // reads (data with no status, stray ends) give none.
  std::optional<TimedMessage> midi_byte(pc::Cycles t, std::uint8_t byte);
  // How long to wait before sending a message for t while the queue stands
  // at queue_now_ns.
  std::int64_t wait_ns(pc::Cycles t, std::int64_t queue_now_ns) const;
  // Sent at once, these end every key still sounding: the sustain pedal let
  // go, a Note Off for each key, All Notes Off on each channel played.
  std::vector<peripherals::MidiMessage> silence() const;

 private:
  void follow(const peripherals::MidiMessage& m);

  pc::Cycles origin_ = 0;
  peripherals::MidiParser parser_;
  std::array<std::bitset<128>, 16> sounding_{};
  std::bitset<16> sustained_{};
  std::bitset<16> played_{};
};

}  // namespace host
