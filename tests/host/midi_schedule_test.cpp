// The sequencer output: port names, queue times, the hold on a machine that
// runs ahead and the silencing of keys left down, computed without the
// kernel; then, where the machine has one, the real sequencer.
#include "host/midi/midi_schedule.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/midi/midi_alsa.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using host::MidiSchedule;

constexpr std::int64_t kMs = 1'000'000;

// The last field says whether the port accepts MIDI, which the timer port does not. Client 20 has
// two ports, so finding the client alone cannot settle the address.
const std::vector<host::SequencerPort> kPorts = {
    {0, "System", 0, "Timer", false},
    {14, "Midi Through", 0, "Midi Through Port-0", true},
    {128, "FLUID Synth (1234)", 0, "Synth input port (1234:0)", true},
    {20, "USB Keyboard", 0, "USB Keyboard MIDI 1", true},
    {20, "USB Keyboard", 1, "USB Keyboard MIDI 2", true},
};

TEST(SequencerPorts, ClientAndPortByNumberOrByTheNamesAconnectShows) {
  struct Row {
    const char* client;
    const char* port;
    int want_client;  // -1: refused
    int want_port;
    const char* refusal_mentions;
  };
  // Names must match whole: "USB" is refused although "USB Keyboard" exists. An unknown client, an
  // unknown port on a known client and a port that takes no MIDI each have their own refusal text.
  const Row rows[] = {
      {"14", "0", 14, 0, nullptr},
      {"Midi Through", "Midi Through Port-0", 14, 0, nullptr},
      {"USB Keyboard", "1", 20, 1, nullptr},
      {"20", "USB Keyboard MIDI 2", 20, 1, nullptr},
      {"FLUID Synth (1234)", "0", 128, 0, nullptr},
      {"15", "0", -1, 0, "no ALSA sequencer client '15'"},
      {"USB", "0", -1, 0, "no ALSA sequencer client 'USB'"},
      {"14", "3", -1, 0, "has no port '3'"},
      {"0", "0", -1, 0, "takes no MIDI"},
  };
  for (const Row& row : rows) {
    const auto found = host::FindSequencerPort(kPorts, row.client, row.port);
    const std::string what = std::string(row.client) + ":" + row.port;
    if (row.want_client < 0) {
      // A refusal comes back as the string alternative of the result, so the caller can show it as
      // it is.
      const auto* why = std::get_if<std::string>(&found);
      ASSERT_NE(why, nullptr) << what;
      EXPECT_NE(why->find(row.refusal_mentions), std::string::npos) << *why;
      EXPECT_NE(why->find("aconnect -l"), std::string::npos) << *why;
      continue;
    }
    const auto* address = std::get_if<host::PortAddress>(&found);
    ASSERT_NE(address, nullptr) << what;
    EXPECT_EQ(address->client, row.want_client) << what;
    EXPECT_EQ(address->port, row.want_port) << what;
  }
}

TEST(MidiSchedule, EachMessagePlaysAtItsEmulatedTimeFromTheStartWithoutDrift) {
  MidiSchedule s;
  // A start other than 0 shows that queue times count from the start and not from cycle 0.
  constexpr pc::Cycles kStart = 5 * pc::kPitInputHz;
  s.start(kStart);
  struct Row {
    pc::Cycles t;
    std::int64_t queue_ns;
  };
  // One fast tick is 3,432,837.57 ns and the expected value drops the fraction. Ten hours are
  // about 4.3e10 cycles, which times 1e9 would not fit in 64 bits, so the conversion must not
  // multiply the whole count that way. A time before the start counts as no time elapsed.
  const Row rows[] = {
      {kStart, MidiSchedule::kLatencyNs},
      {kStart + pc::kPitInputHz, 1000 * kMs + MidiSchedule::kLatencyNs},
      // One tick of the fast timer: 4096 / 1,193,182 s.
      {kStart + 4096, 3'432'837 + MidiSchedule::kLatencyNs},
      // Ten hours on, exactly ten hours later.
      {kStart + 36000 * pc::kPitInputHz, 36000 * 1000 * kMs + MidiSchedule::kLatencyNs},
      // Before the start: at once.
      {kStart - 100, MidiSchedule::kLatencyNs},
  };
  for (const Row& row : rows) EXPECT_EQ(s.queue_ns(row.t), row.queue_ns) << row.t;

  // The message comes with the time of the byte that completes it.
  EXPECT_FALSE(s.midi_byte(kStart, 0x90));
  EXPECT_FALSE(s.midi_byte(kStart, 0x3C));
  // The first two bytes came at the start and gave nothing. This one completes the message a
  // second later, so the whole message is due at that second.
  const auto m = s.midi_byte(kStart + pc::kPitInputHz, 0x40);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->message.bytes, (Bytes{0x90, 0x3C, 0x40}));
  EXPECT_EQ(m->queue_ns, 1000 * kMs + MidiSchedule::kLatencyNs);
  // Bytes no instrument reads are not sent.
  EXPECT_FALSE(s.midi_byte(kStart, 0xF7));
}

TEST(MidiSchedule, AMachineFarAheadOfTheQueueWaitsTheDifference) {
  MidiSchedule s;
  s.start(0);
  const pc::Cycles two_seconds = 2 * pc::kPitInputHz;
  // The queue time at which a message of emulated second two is due. The waits below measure the
  // machine's lead as this value minus the queue's current time.
  const std::int64_t at = 2000 * kMs + MidiSchedule::kLatencyNs;
  EXPECT_EQ(s.wait_ns(two_seconds, at), 0);
  EXPECT_EQ(s.wait_ns(two_seconds, at - MidiSchedule::kMaxLeadNs), 0);
  // With the queue still at 0 the lead is all of at. Only the part above kMaxLeadNs is waited for,
  // and a lead of exactly kMaxLeadNs, as in the line before, costs nothing.
  EXPECT_EQ(s.wait_ns(two_seconds, 0), at - MidiSchedule::kMaxLeadNs);
}

TEST(MidiSchedule, SilencingLetsGoOfEveryKeyStillDown) {
  struct Row {
    const char* name;
    Bytes sent;
    std::vector<Bytes> silence;
  };
  // A used channel gets its pedal release first if the pedal is down, then a note off for each key
  // still held, then controller 123, even if that was already sent. In the two-channel row key 60
  // was released, so channel 0 needs only key 64, while channel 2 needs pedal and key 40. Data
  // bytes without a status reuse the last one, and 64 is a key after 0x90 but the pedal after
  // 0xB2.
  const Row rows[] = {
      {"nothing played", {}, {}},
      {"every note ended", {0x90, 60, 0x40, 0x80, 60, 0x00}, {{0xB0, 123, 0}}},
      {"a note on of velocity 0 ends the key", {0x90, 60, 0x40, 60, 0x00}, {{0xB0, 123, 0}}},
      {"keys left down on two channels, one with the pedal held",
       {0x90, 60, 0x40, 64, 0x40, 0x80, 60, 0x00, 0x92, 40, 0x7F, 0xB2, 64, 0x7F},
       {{0x80, 64, 0}, {0xB0, 123, 0}, {0xB2, 64, 0}, {0x82, 40, 0}, {0xB2, 123, 0}}},
      {"pedal let go and all notes off already sent",
       {0x90, 60, 0x40, 0xB0, 64, 0x7F, 64, 0x00, 123, 0x00},
       {{0xB0, 123, 0}}},
      {"a system reset forgets the keys", {0x90, 60, 0x40, 0xFF}, {{0xB0, 123, 0}}},
  };
  for (const Row& row : rows) {
    MidiSchedule s;
    s.start(0);
    // The returned messages are dropped here; the bytes are fed in only so that the schedule
    // learns which keys and pedals are down.
    for (const std::uint8_t b : row.sent) s.midi_byte(0, b);
    std::vector<Bytes> got;
    for (const auto& m : s.silence()) got.push_back(m.bytes);
    EXPECT_EQ(got, row.silence) << row.name;
  }
}

// A port of our own that takes what the program sends.
class Receiver {
 public:
  explicit Receiver(snd_seq_t* seq) : seq_(seq) {
    snd_seq_set_client_name(seq_, "KivoPlay test receiver");
    // Write access together with subscription write is what lets another client send or connect to
    // this port.
    port_ =
        snd_seq_create_simple_port(seq_, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                   SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  }
  // The receiver takes over the handle it was given, so the test must not close it itself.
  ~Receiver() { snd_seq_close(seq_); }
  int client() const { return snd_seq_client_id(seq_); }

  // The next event, or none within the time.
  std::optional<snd_seq_event_t> next(std::chrono::milliseconds within) {
    pollfd fd{};
    snd_seq_poll_descriptors(seq_, &fd, 1, POLLIN);
    // Events already fetched sit in the library's own buffer, where poll on the descriptor would
    // not report them. That buffer is therefore checked first, and the wait happens only when it
    // is empty. A timeout and a poll error both end as no event.
    if (snd_seq_event_input_pending(seq_, 1) == 0 &&
        ::poll(&fd, 1, static_cast<int>(within.count())) <= 0) {
      return std::nullopt;
    }
    snd_seq_event_t* ev = nullptr;
    if (snd_seq_event_input(seq_, &ev) < 0 || ev == nullptr) return std::nullopt;
    // Returned as a copy, because the pointer leads into the library's input buffer, which later
    // reads reuse.
    return *ev;
  }

 private:
  snd_seq_t* seq_;
  int port_ = -1;
};

TEST(AlsaSequencer, NotesReachARealPortInOrderAndKeysLeftDownAreLetGoAtClose) {
  snd_seq_t* seq = nullptr;
  const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, 0);
  if (err < 0) {
    GTEST_SKIP() << "no ALSA sequencer on this machine (" << snd_strerror(err)
                 << "; it needs /dev/snd/seq): the schedule above is tested without it";
  }
  Receiver receiver(seq);
  // The client exists and only the port is wrong, so opening must fail on the port lookup.
  EXPECT_THROW(host::OpenAlsaPort(std::to_string(receiver.client()), "no such port"),
               std::runtime_error);

  auto out = host::OpenAlsaPort(std::to_string(receiver.client()), "in");
  out->start(0);
  const auto sent_at = std::chrono::steady_clock::now();
  const pc::Cycles later = pc::kPitInputHz / 5;  // 200 ms
  for (const std::uint8_t b : {0x90, 60, 0x40}) out->midi_byte(0, b);
  // This note off and the next note on share one time, so only the order of sending keeps key 60's
  // release ahead of key 62.
  for (const std::uint8_t b : {0x80, 60, 0x00}) out->midi_byte(later, b);
  for (const std::uint8_t b : {0x90, 62, 0x40}) out->midi_byte(later, b);
  // Key 62 is still down here. Closing has to release it and send controller 123, which are the
  // last two events wanted below.
  out->close(later);

  struct Want {
    int type;
    int key_or_param;
  };
  const Want wanted[] = {{SND_SEQ_EVENT_NOTEON, 60},
                         {SND_SEQ_EVENT_NOTEOFF, 60},
                         {SND_SEQ_EVENT_NOTEON, 62},
                         {SND_SEQ_EVENT_NOTEOFF, 62},
                         {SND_SEQ_EVENT_CONTROLLER, 123}};
  for (const Want& w : wanted) {
    const auto ev = receiver.next(std::chrono::milliseconds(2000));
    ASSERT_TRUE(ev) << "event " << w.type << " never came";
    EXPECT_EQ(ev->type, w.type);
    // The event's data is a union: a controller event holds its number in control, the note events
    // hold their key in note.
    const int got = ev->type == SND_SEQ_EVENT_CONTROLLER ? static_cast<int>(ev->data.control.param)
                                                         : ev->data.note.note;
    EXPECT_EQ(got, w.key_or_param);
    // The release was stamped 200 ms after the start. The bound of 190 leaves a little room
    // because sent_at is read just after the queue started.
    if (w.type == SND_SEQ_EVENT_NOTEOFF && w.key_or_param == 60) {
      // Played at its own time on the queue, not when it was handed over.
      EXPECT_GE(std::chrono::steady_clock::now() - sent_at, std::chrono::milliseconds(190));
    }
  }
}

}  // namespace
