/*
 * Plays a MIDI byte stream through the ALSA sequencer. Bytes go to the schedule, which hands back
 * a message with its queue time once one is complete; the message is then encoded as a sequencer
 * event and sent to the connected port. The emulated clock and the queue's real one meet in
 * midi_byte, which sleeps when the schedule asks for it. Opening connects the port and makes the
 * queue, start sets the queue running, and close lets it play out, silences held keys and frees
 * everything.
 */
#include "host/midi/midi_alsa.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/midi/midi_schedule.h"

namespace host {
namespace {

// The library's own complaints would be a second line beside ours.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

std::vector<SequencerPort> ListPorts(snd_seq_t* seq) {
  std::vector<SequencerPort> ports;
  snd_seq_client_info_t* client = nullptr;
  snd_seq_port_info_t* port = nullptr;
  snd_seq_client_info_malloc(&client);
  snd_seq_port_info_malloc(&port);
  // The query looks for the next id above the one set, so -1 makes it begin at client 0. The ports
  // of each client start over the same way.
  snd_seq_client_info_set_client(client, -1);
  while (snd_seq_query_next_client(seq, client) >= 0) {
    const int id = snd_seq_client_info_get_client(client);
    snd_seq_port_info_set_client(port, id);
    snd_seq_port_info_set_port(port, -1);
    while (snd_seq_query_next_port(seq, port) >= 0) {
      const unsigned caps = snd_seq_port_info_get_capability(port);
      // A destination must accept both writing and a subscription to write. Ports that lack either
      // are still listed, with the last field false.
      const unsigned wanted = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
      ports.push_back(SequencerPort{id, snd_seq_client_info_get_name(client),
                                    snd_seq_port_info_get_port(port),
                                    snd_seq_port_info_get_name(port), (caps & wanted) == wanted});
    }
  }
  snd_seq_port_info_free(port);
  snd_seq_client_info_free(client);
  return ports;
}

std::runtime_error SequencerError(const std::string& what, int err) {
  return std::runtime_error(what + ": " + snd_strerror(err));
}

class AlsaPort final : public MidiOutput {
 public:
  AlsaPort(std::string_view client, std::string_view port) {
    // Set before the open, whose failure would otherwise print; the handler holds for the library
    // in the whole process.
    snd_lib_error_set_handler(&QuietAlsa);
    int err = snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0);
    if (err < 0) {
      seq_ = nullptr;
      throw SequencerError("the ALSA sequencer cannot be opened", err);
    }
    try {
      connect(client, port);
    } catch (...) {
      // A constructor that throws gets no destructor call, so whatever connect had made by then is
      // freed here.
      release();
      throw;
    }
  }
  // After an explicit close seq_ is null and this second call returns at once.
  ~AlsaPort() override { close(last_time_); }
  AlsaPort(const AlsaPort&) = delete;
  AlsaPort& operator=(const AlsaPort&) = delete;

  void start(pc::Cycles now) override {
    schedule_.start(now);
    snd_seq_start_queue(seq_, queue_, nullptr);
    // The start is itself an event in the output buffer; without the drain the queue would stand
    // still.
    snd_seq_drain_output(seq_);
    started_ = true;
  }

  void midi_byte(pc::Cycles t, std::uint8_t byte) override {
    if (seq_ == nullptr) return;
    // Kept even for bytes that complete no message, so that close knows the latest time seen.
    last_time_ = std::max(last_time_, t);
    std::optional<TimedMessage> m = schedule_.midi_byte(t, byte);
    if (!m) return;
    // Before start the queue does not run, so there is no clock to wait for. Afterwards a positive
    // answer blocks the caller here.
    const std::int64_t wait = started_ ? schedule_.wait_ns(t, queue_now_ns()) : 0;
    if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    send(m->message, m->queue_ns);
  }

  std::optional<std::string> close(pc::Cycles end) override {
    if (seq_ == nullptr) return std::nullopt;
    // What is already scheduled plays out (on the real clock a few
    // milliseconds; on the virtual one at most the lead allowed), then every
    // key still down is let go at once.
    const std::int64_t until = schedule_.queue_ns(std::max(end, last_time_));
    // Measured on the steady clock, not the queue's, so a queue that stands still cannot hold
    // close up forever.
    const auto give_up =
        std::chrono::steady_clock::now() +
        std::chrono::nanoseconds(MidiSchedule::kMaxLeadNs + 2 * MidiSchedule::kLatencyNs);
    bool caught_up = false;
    while (started_ && !caught_up && std::chrono::steady_clock::now() < give_up) {
      // A failed status query reads as 0, which looks like a queue that has not moved and runs
      // into the time limit.
      caught_up = queue_now_ns() >= until;
      if (!caught_up) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Everything left is due by now; a queue that stopped moving loses it.
    if (caught_up) {
      snd_seq_sync_output_queue(seq_);
    } else {
      // Also the way for a port that was never started: the loop above is skipped and caught_up
      // stays false.
      snd_seq_drop_output(seq_);
    }
    // Sent without a time, these bypass the queue and arrive even if it has stalled.
    for (const peripherals::MidiMessage& m : schedule_.silence()) send(m, std::nullopt);
    snd_seq_drain_output(seq_);
    release();
    return std::nullopt;
  }

 private:
  void connect(std::string_view client, std::string_view port) {
    snd_seq_set_client_name(seq_, "KivoPlay");
    const auto found = FindSequencerPort(ListPorts(seq_), client, port);
    // The search returns either an address or the text of what went wrong, and that text becomes
    // the exception as it is.
    if (const auto* why = std::get_if<std::string>(&found)) throw std::runtime_error(*why);
    const PortAddress dest = std::get<PortAddress>(found);
    own_port_ = snd_seq_create_simple_port(
        seq_, "KivoPlay MIDI out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (own_port_ < 0) throw SequencerError("no ALSA sequencer port can be made", own_port_);
    // The subscription made here is what later carries the events: send addresses subscribers and
    // never names the destination.
    int err = snd_seq_connect_to(seq_, own_port_, dest.client, dest.port);
    if (err < 0) {
      throw SequencerError("the ALSA port " + std::to_string(dest.client) + ":" +
                               std::to_string(dest.port) + " cannot be connected",
                           err);
    }
    queue_ = snd_seq_alloc_named_queue(seq_, "KivoPlay");
    if (queue_ < 0) throw SequencerError("no ALSA sequencer queue can be made", queue_);
    // The encoder's buffer takes the longest SysEx the parser allows, so a whole message fits in
    // one event.
    err = snd_midi_event_new(peripherals::MidiParser::kMaxSysExBytes, &encoder_);
    if (err < 0) throw SequencerError("the ALSA MIDI encoder cannot be made", err);
  }

  std::int64_t queue_now_ns() {
    snd_seq_queue_status_t* status = nullptr;
    snd_seq_queue_status_alloca(&status);
    if (snd_seq_get_queue_status(seq_, queue_, status) < 0) return 0;
    const snd_seq_real_time_t* rt = snd_seq_queue_status_get_real_time(status);
    // Widened before the multiplication: 2 s and 500,000,000 ns make 2,500,000,000, too much for
    // 32 signed bits.
    return static_cast<std::int64_t>(rt->tv_sec) * 1'000'000'000 + rt->tv_nsec;
  }

  // At its queue time, or at once without one.
  void send(const peripherals::MidiMessage& m, std::optional<std::int64_t> queue_ns) {
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    // Starts each message afresh, so nothing left of an earlier one can mix into it.
    snd_midi_event_reset_encode(encoder_);
    const long used =
        snd_midi_event_encode(encoder_, m.bytes.data(), static_cast<long>(m.bytes.size()), &ev);
    // Bytes that form no complete event are dropped without an error.
    if (used <= 0 || ev.type == SND_SEQ_EVENT_NONE) return;
    snd_seq_ev_set_source(&ev, own_port_);
    snd_seq_ev_set_subs(&ev);
    if (queue_ns) {
      snd_seq_real_time_t at;
      // 1,500,000,000 ns splits into 1 s and 500,000,000 ns.
      at.tv_sec = static_cast<unsigned>(*queue_ns / 1'000'000'000);
      at.tv_nsec = static_cast<unsigned>(*queue_ns % 1'000'000'000);
      // The 0 marks the time as absolute, counted from the queue's start.
      snd_seq_ev_schedule_real(&ev, queue_, 0, &at);
    } else {
      snd_seq_ev_set_direct(&ev);
    }
    snd_seq_event_output(seq_, &ev);
    // Drained for each message, since an event left in the buffer could miss its time.
    snd_seq_drain_output(seq_);
  }

  void release() {
    // Works on a half-built port too: each handle is tested against its unset value and reset
    // after freeing. The sequencer closes last because the queue calls need it open.
    if (encoder_ != nullptr) snd_midi_event_free(encoder_);
    encoder_ = nullptr;
    if (queue_ >= 0) {
      snd_seq_stop_queue(seq_, queue_, nullptr);
      snd_seq_drain_output(seq_);
      snd_seq_free_queue(seq_, queue_);
    }
    queue_ = -1;
    if (seq_ != nullptr) snd_seq_close(seq_);
    seq_ = nullptr;
  }

  snd_seq_t* seq_ = nullptr;
  snd_midi_event_t* encoder_ = nullptr;
  int own_port_ = -1;
  int queue_ = -1;
  MidiSchedule schedule_;
  pc::Cycles last_time_ = 0;
  bool started_ = false;
};

}  // namespace

std::unique_ptr<MidiOutput> OpenAlsaPort(std::string_view client, std::string_view port) {
  return std::make_unique<AlsaPort>(client, port);
}

}  // namespace host
