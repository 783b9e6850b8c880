/*
 * Turns the machine's MIDI bytes into messages stamped with queue times, and finds the port they
 * go to. Each completed message that an instrument can read updates a record of sounding keys and
 * pedals before it is returned, and the closing messages are built from that record. Times count
 * from the origin, so start comes before the first byte.
 */
#include "host/midi/midi_schedule.h"

#include "host/whole_number.h"

namespace host {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::uint8_t kSustainPedal = 64;
constexpr std::uint8_t kAllSoundOff = 120;
constexpr std::uint8_t kAllNotesOff = 123;

std::optional<int> Number(std::string_view text) { return WholeNumber<int>(text); }

peripherals::MidiMessage Channel(std::uint8_t status, std::uint8_t a, std::uint8_t b) {
  return peripherals::MidiMessage{peripherals::MidiMessageKind::kChannel, {status, a, b}};
}

}  // namespace

// Text that reads as a number is compared with numbers only, never with names. The first port
// matching both parts decides, even when it is not writable; until then the search goes on through
// clients that share a name.
std::variant<PortAddress, std::string> FindSequencerPort(const std::vector<SequencerPort>& ports,
                                                         std::string_view client,
                                                         std::string_view port) {
  const std::optional<int> client_number = Number(client);
  const std::optional<int> port_number = Number(port);
  bool client_seen = false;
  for (const SequencerPort& p : ports) {
    const bool client_match = client_number ? p.client == *client_number : p.client_name == client;
    if (!client_match) continue;
    client_seen = true;
    const bool port_match = port_number ? p.port == *port_number : p.port_name == port;
    if (!port_match) continue;
    if (!p.writable) {
      return "the ALSA port " + std::to_string(p.client) + ":" + std::to_string(p.port) + " '" +
             p.port_name + "' takes no MIDI from other programs (aconnect -l lists the ports)";
    }
    return PortAddress{p.client, p.port};
  }
  if (!client_seen) {
    return "there is no ALSA sequencer client '" + std::string(client) +
           "' (aconnect -l lists the clients and their ports)";
  }
  return "the ALSA client '" + std::string(client) + "' has no port '" + std::string(port) +
         "' (aconnect -l lists the ports)";
}

// Whole seconds and the remainder are scaled apart, so that multiplying by a billion does not
// overflow in long runs. A time before the origin counts as the origin; half a second after it
// gives 500,000,000 + 20,000,000 ns.
std::int64_t MidiSchedule::queue_ns(pc::Cycles t) const {
  const pc::Cycles d = t > origin_ ? t - origin_ : 0;
  const auto whole = static_cast<std::int64_t>(d / pc::kPitInputHz);
  const auto part = static_cast<std::int64_t>(d % pc::kPitInputHz);
  return whole * kNsPerSecond + part * kNsPerSecond / static_cast<std::int64_t>(pc::kPitInputHz) +
         kLatencyNs;
}

std::optional<TimedMessage> MidiSchedule::midi_byte(pc::Cycles t, std::uint8_t byte) {
  std::optional<peripherals::MidiMessage> m = parser_.feed(byte);
  if (!m || m->kind == peripherals::MidiMessageKind::kUnattached) return std::nullopt;
  follow(*m);
  return TimedMessage{queue_ns(t), std::move(*m)};
}

// The latency counts towards the lead: with the queue at 0, a time one second in is 1,020 ms ahead
// and waits 520 ms.
std::int64_t MidiSchedule::wait_ns(pc::Cycles t, std::int64_t queue_now_ns) const {
  const std::int64_t ahead = queue_ns(t) - queue_now_ns;
  return ahead > kMaxLeadNs ? ahead - kMaxLeadNs : 0;
}

void MidiSchedule::follow(const peripherals::MidiMessage& m) {
  // A system reset ends keys and pedals, but played_ stays, so silence() still sends All Notes Off
  // there.
  if (m.kind == peripherals::MidiMessageKind::kRealTime && m.status() == 0xFF) {
    for (auto& keys : sounding_) keys.reset();
    sustained_.reset();
    return;
  }
  if (m.kind != peripherals::MidiMessageKind::kChannel) return;
  const std::uint8_t ch = m.channel();
  switch (m.type()) {
    case 0x90:
      played_.set(ch);
      // A note on of velocity 0 is a note off and clears the key.
      sounding_[ch].set(m.data1(), m.data2() != 0);
      break;
    case 0x80:
      sounding_[ch].reset(m.data1());
      break;
    case 0xB0:
      if (m.data1() == kSustainPedal) sustained_.set(ch, m.data2() >= 64);
      if (m.data1() == kAllNotesOff || m.data1() == kAllSoundOff) sounding_[ch].reset();
      break;
    default:
      break;
  }
}

std::vector<peripherals::MidiMessage> MidiSchedule::silence() const {
  std::vector<peripherals::MidiMessage> out;
  for (std::uint8_t ch = 0; ch < 16; ++ch) {
    // The pedal goes up first, since a synthesizer holds released keys while it is down.
    if (sustained_.test(ch)) out.push_back(Channel(0xB0 | ch, kSustainPedal, 0));
    for (std::uint8_t key = 0; key < 128; ++key) {
      if (sounding_[ch].test(key)) out.push_back(Channel(0x80 | ch, key, 0));
    }
    if (played_.test(ch)) out.push_back(Channel(0xB0 | ch, kAllNotesOff, 0));
  }
  return out;
}

}  // namespace host
